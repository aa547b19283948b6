# Packages, written by cpack or the package presets into RPSLS_PACKAGE_DIRECTORY, the build tree's
# own packages/ folder by default, so that no build's package replaces another's:
#   rpsls-VERSION-linux-ARCH.tar.gz    the portable Linux build (workflow release)
#   rpsls-VERSION-windows-ARCH.zip     the Windows build (workflow windows)
#   rpsls-VERSION.tar.gz               the source release (workflow source)
# Each holds one folder of its own name, written by cmake/write-archive.cmake with GNU tar or
# Info-ZIP's zip; CPack's own description of the package (a .json) stays in the build tree. The
# Debian package is made from debian/ with dpkg-buildpackage.
set(RPSLS_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages"
    CACHE PATH "Where cpack writes the packages")

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME rpsls)
# Linux executables are stripped as they are packed. The Windows executable is stripped as it is
# linked (cmake/build-policy.cmake): strip would write the current time into its header.
if(NOT WIN32)
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/write-archive.cmake")
set(CPACK_RPSLS_SOURCE_DATE_EPOCH ${RPSLS_SOURCE_DATE_EPOCH})
set(CPACK_RPSLS_PACKAGE_DIRECTORY "${RPSLS_PACKAGE_DIRECTORY}")
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" rpsls_architecture)
if(WIN32)
    set(CPACK_RPSLS_ARCHIVE_FORMAT zip)
    set(CPACK_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}-windows-${rpsls_architecture}")
else()
    set(CPACK_RPSLS_ARCHIVE_FORMAT tar.gz)
    set(CPACK_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}-linux-${rpsls_architecture}")
endif()

# The source release: the tree less what .gitignore names and less git's own data, which in a
# clean checkout is exactly the files git tracks. The rule is read from .gitignore itself, so it
# holds without git too.
include(cmake/gitignore.cmake)
rpsls_gitignore_regexes("${PROJECT_SOURCE_DIR}" rpsls_ignored)
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES ${rpsls_ignored})

include(CPack)
