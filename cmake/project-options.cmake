# Targets ask for C++20 through target_compile_features; this keeps it ISO C++ (no GNU dialect).
set(CMAKE_CXX_EXTENSIONS OFF)

option(RPSLS_BUILD_FUZZERS "Build the libFuzzer target (needs clang)" OFF)
option(RPSLS_STATIC_RUNTIME "Link the C and C++ runtimes into the executables" OFF)

# Warnings for the project's own targets; presets for developers turn them into errors through
# CMAKE_COMPILE_WARNING_AS_ERROR.
function(rpsls_add_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                             -Wsign-conversion -Wshadow)
endfunction()

# Executables that take the C and C++ runtimes in run with no runtime library beside them and
# start without the dynamic loader's work. MinGW builds always do; elsewhere RPSLS_STATIC_RUNTIME.
function(rpsls_link_runtime_statically target)
    if(MINGW OR RPSLS_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
