# Targets ask for C++20 through target_compile_features; this keeps it ISO C++ (no GNU dialect).
set(CMAKE_CXX_EXTENSIONS OFF)

# Tests, the benchmark and their tools (GoogleTest, python3) are configured only when asked for,
# so that building the game needs nothing but CMake, make and a C++ compiler.
option(BUILD_TESTING "Build the tests and the benchmark (needs GoogleTest and python3)" OFF)
option(RPSLS_BUILD_FUZZERS "Build the libFuzzer target (needs clang)" OFF)
option(RPSLS_STATIC_RUNTIME "Link the C and C++ runtimes into the executables (static PIE)" OFF)
option(RPSLS_DEBIAN_PACKAGE
       "Build the Debian package: the game in /usr/games, linked against the system's libraries, compiled with dpkg-buildflags"
       OFF)
# Set before anything includes GNUInstallDirs (GoogleTest does), and over any cached value.
if(RPSLS_DEBIAN_PACKAGE)
    set(CMAKE_INSTALL_BINDIR games)
endif()

# Warnings for the project's own targets; presets for developers turn them into errors through
# CMAKE_COMPILE_WARNING_AS_ERROR.
function(rpsls_add_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                             -Wsign-conversion -Wshadow)
endfunction()

# Everything a target of the game's own code gets: warnings, hardening, paths relative to the
# source tree. `rpsls_executable` adds the way an executable is linked.
function(rpsls_project_code target)
    rpsls_add_warnings(${target})
    rpsls_harden(${target})
    rpsls_reproducible(${target})
endfunction()

# Executables that take the C and C++ runtimes in run with no runtime library beside them and
# start without the dynamic loader's work. MinGW builds always do (no MinGW DLL is needed on
# Windows); elsewhere RPSLS_STATIC_RUNTIME, as a static PIE so that ASLR still applies. Other
# executables are PIEs linked against the system's libraries.
function(rpsls_link_runtime target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
    elseif(RPSLS_STATIC_RUNTIME)
        # Not through POSITION_INDEPENDENT_CODE, whose -pie would undo -static-pie.
        target_compile_options(${target} PRIVATE -fPIE)
        target_link_options(${target} PRIVATE -static-pie)
    else()
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
endfunction()

function(rpsls_executable target)
    rpsls_project_code(${target})
    rpsls_link_runtime(${target})
endfunction()
