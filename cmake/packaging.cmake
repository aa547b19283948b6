# Packages, written by `cpack` or the package presets: rpsls-VERSION-linux-ARCH.tar.gz (one
# top-level folder), rpsls_VERSION_ARCH.deb where RPSLS_DEBIAN_PACKAGE is on, and
# rpsls-VERSION-windows-ARCH.zip. Executables are stripped.
set(CPACK_PACKAGE_NAME rpsls)
set(CPACK_PACKAGE_VENDOR "The rpsls developers")
set(CPACK_PACKAGE_CONTACT "The rpsls developers <rpsls@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The five-gesture version of rock, paper, scissors, for one player
against the computer. The player sets how many round wins take the
series and picks a gesture by its number in every round; the computer
picks one at random, and the game shows both gestures, the result of the
round and the running score in colour, until one side reaches the target
or the player stops. It runs in any terminal that shows ANSI colours.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/doc/README")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${rpsls_directory_permissions})
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack-staging.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack-deb-modes.cmake")
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" rpsls_architecture)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}-windows-${rpsls_architecture}")
elseif(RPSLS_DEBIAN_PACKAGE)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME "rpsls-${PROJECT_VERSION}-linux-${rpsls_architecture}")
endif()

# Every time stamp in a package is RPSLS_SOURCE_DATE_EPOCH, unless cpack is run with
# SOURCE_DATE_EPOCH set, and the local times that a .zip records are in UTC.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackTimeStamps.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}"
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "    set(ENV{SOURCE_DATE_EPOCH} ${RPSLS_SOURCE_DATE_EPOCH})\n"
     "endif()\n"
     "set(ENV{TZ} UTC)\n")

include(CPack)
