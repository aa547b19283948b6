# GoogleTest is built from the sources that Debian's googletest package puts in /usr/src, with
# the same compiler and flags as the tests, so that sanitizer and cross builds get a matching
# copy. Where those sources are missing, an installed GoogleTest is used instead.
set(RPSLS_GOOGLETEST_SOURCE_DIR "/usr/src/googletest"
    CACHE PATH "GoogleTest sources to build the tests against")

if(EXISTS "${RPSLS_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    # GoogleTest's options take these values (its own minimum version would ignore them).
    set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
    set(BUILD_GMOCK OFF)
    set(INSTALL_GTEST OFF)
    add_subdirectory("${RPSLS_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
else()
    find_package(GTest REQUIRED)
endif()
