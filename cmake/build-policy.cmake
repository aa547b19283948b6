# Every flag that the project adds to its own code, and why. Distributors' flags come from the
# environment (CXXFLAGS, LDFLAGS, as CMake always takes them) and stand before these.
#
#   rpsls_shipped_code(target)  the game's libraries and executable, and the benchmark's floor
#                               programs, which are built alike so that they compare alike
#   rpsls_test_code(target)     tests: warnings only, and the runtime linked in where tests run
#                               under an emulator
include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported()

# ISO C++20, asked for per target through target_compile_features; no GNU dialect.
set(CMAKE_CXX_EXTENSIONS OFF)

# Warnings; the developer presets make them errors with CMAKE_COMPILE_WARNING_AS_ERROR.
set(rpsls_warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)

# Hardening: stack protector, format checks, fortified C library calls (which need optimisation,
# so not in Debug builds), and for ELF targets stack-clash probes and the target's control-flow
# marking where the compiler has it. Windows executables keep ASLR with high entropy and DEP;
# the stack protector there needs libssp at link time. ELF executables get read-only relocations
# bound at start-up.
set(rpsls_hardening -fstack-protector-strong -Wformat -Werror=format-security
                    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
if(MINGW)
    set(rpsls_hardening_link -fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va
                             -Wl,--nxcompat)
else()
    list(APPEND rpsls_hardening -fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(rpsls_control_flow -fcf-protection)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
        set(rpsls_control_flow -mbranch-protection=standard)
    endif()
    if(rpsls_control_flow)
        check_cxx_compiler_flag(${rpsls_control_flow} RPSLS_HAS_CONTROL_FLOW_PROTECTION)
        if(RPSLS_HAS_CONTROL_FLOW_PROTECTION)
            list(APPEND rpsls_hardening ${rpsls_control_flow})
        endif()
    endif()
    set(rpsls_hardening_link -Wl,-z,relro -Wl,-z,now)
endif()

# Reproducible objects: source paths recorded relative to the source tree, and no link time in
# the header of a Windows executable.
set(rpsls_reproducible "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
if(MINGW)
    set(rpsls_reproducible_link -Wl,--no-insert-timestamp)
endif()

# How executables take the C and C++ runtimes. MinGW builds link them in (no MinGW DLL is needed
# on Windows); so do others with RPSLS_STATIC_RUNTIME, as a static PIE so that ASLR still
# applies. The rest are PIEs linked against the system's libraries.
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

function(rpsls_shipped_code target)
    target_compile_options(${target} PRIVATE ${rpsls_warnings} ${rpsls_hardening}
                                             ${rpsls_reproducible})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE ${rpsls_hardening_link} ${rpsls_reproducible_link})
        rpsls_link_runtime(${target})
    else()
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        if(MINGW)
            target_link_options(${target} INTERFACE -fstack-protector-strong)
        endif()
    endif()
endfunction()

function(rpsls_test_code target)
    target_compile_options(${target} PRIVATE ${rpsls_warnings})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND CMAKE_CROSSCOMPILING)
        # Under an emulator the tests run with no runtime library of the target beside them.
        rpsls_link_runtime(${target})
    endif()
endfunction()
