# Packages, written by cpack or the package presets into RPSLS_PACKAGE_DIRECTORY:
#   rpsls-VERSION-linux-ARCH.tar.gz    the portable Linux build (workflow release)
#   rpsls-VERSION-windows-ARCH.zip     the Windows build (workflow windows)
#   rpsls-VERSION.tar.gz               the source release (workflow source)
# Each holds one folder of its own name, written by cmake/write-archive.cmake with GNU tar or
# Info-ZIP's zip; CPack's own description of the package (a .json) stays in the build tree. The
# Debian package is made from debian/ with dpkg-buildpackage.
set(RPSLS_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/build/packages"
    CACHE PATH "Where cpack writes the packages")

# Every time stamp in a package is the source date epoch: SOURCE_DATE_EPOCH where it is set;
# else the commit's time, recorded in cmake/source-date-epoch by a source release or by git
# archive (export-subst), or asked of git in a checkout; else the release date.
file(STRINGS cmake/source-date-epoch rpsls_recorded_epoch LIMIT_COUNT 1)
find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(RPSLS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(rpsls_recorded_epoch MATCHES "^[0-9]+$")
    set(RPSLS_SOURCE_DATE_EPOCH "${rpsls_recorded_epoch}")
elseif(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(
        COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE RPSLS_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    # Configure again after every commit or checkout, so that the time follows the tree.
    execute_process(
        COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE rpsls_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rpsls_git_dir}/logs/HEAD")
else()
    message(WARNING "This tree records no commit time and has no git history to ask: the packages' "
                    "time stamps are the release date, ${RPSLS_RELEASE_DATE}. Set SOURCE_DATE_EPOCH "
                    "to the commit's time to build packages equal to those of the commit.")
    set(RPSLS_SOURCE_DATE_EPOCH ${RPSLS_RELEASE_EPOCH})
endif()
if(NOT RPSLS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a count of seconds, not '${RPSLS_SOURCE_DATE_EPOCH}'")
endif()
message(STATUS "Time stamps in the packages: ${RPSLS_SOURCE_DATE_EPOCH} (SOURCE_DATE_EPOCH)")

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME rpsls)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/write-archive.cmake")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake")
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

# The source release: the tree without its build folders, git's data or fuzzing leftovers.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}")
string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" rpsls_source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${rpsls_source_pattern}/(build|\\.cache|\\.git)(/|$)"
                              "/(crash|leak|timeout|oom)-[^/]*$")

include(CPack)
