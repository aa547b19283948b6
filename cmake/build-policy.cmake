# Every flag that the project adds to its own code, and why. They are the project's policy, and
# only its presets ask for it (RPSLS_BUILD_POLICY); a build configured without them, such as a
# distribution's (a plain `cmake -S . -B DIR`, or dh in debian/rules), carries the flags of its
# environment (CXXFLAGS and LDFLAGS, as CMake takes them; debhelper puts CPPFLAGS into CXXFLAGS)
# alone, so that every setting of theirs, an opt-out included, holds as they give it. What is not
# a flag's choice holds in every build: the runtime linked in where the executable must stand
# alone, and a Windows executable without a link time.
#
#   rpsls_shipped_code(target)  the game's libraries and executable, and the benchmark's floor
#                               programs, which are built alike so that they compare alike
#   rpsls_test_code(target)     tests: warnings only, and the runtime linked in where tests run
#                               under an emulator
option(RPSLS_BUILD_POLICY "Add the project's warnings, hardening and reproducibility flags, as its \
presets do; off, a build carries its environment's flags alone" OFF)
include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported()

# ISO C++20, asked for per target through target_compile_features; no GNU dialect.
set(CMAKE_CXX_EXTENSIONS OFF)

# The project's flags, each list empty unless the policy is asked for.
set(rpsls_warnings "")
set(rpsls_hardening "")
set(rpsls_hardening_link "")
set(rpsls_reproducible "")
set(rpsls_reproducible_link "")

# No link time in the header of a Windows executable, which is stripped as it is linked (-s) so
# that no strip after the link writes a time there.
if(MINGW)
    set(rpsls_reproducible_link -Wl,--no-insert-timestamp -s)
endif()

# Warnings; the developer presets make them errors with CMAKE_COMPILE_WARNING_AS_ERROR.
if(RPSLS_BUILD_POLICY)
    set(rpsls_warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
endif()

# Hardening, after the OpenSSF "Compiler Options Hardening Guide for C and C++", a line for each
# of its options: why it is in, or why it is out.
#   -fstack-protector-strong         in: a canary in every function with an array or an address
#   -Wformat -Wformat=2              in: format strings checked, -Werror=format-security fatal
#   -U/-D_FORTIFY_SOURCE=3           in, outside Debug builds (it needs optimisation): checked C
#                                    library calls, sizes known only at run time included (glibc
#                                    2.34 and g++ 12 have level 3; mingw-w64 takes it as 2). A
#                                    compiler's own default level is undefined first, so that none
#                                    warns of a redefinition
#   -D_GLIBCXX_ASSERTIONS            out of the shipped code: libstdc++'s bounds checks cost a
#                                    round's instructions (bench/README.md) to check indices that
#                                    are fixed at compile time or tested; the sanitize and fuzz
#                                    builds define it
#   -fstack-clash-protection         in for ELF targets: probes for stacks that grow past a guard page
#   -fcf-protection, -mbranch-protection=standard
#                                    in where the compiler has them: control-flow marks (IBT and
#                                    shadow stacks on x86-64, BTI and return-address signing on
#                                    arm64); the linker keeps the marks only when every object,
#                                    the C library's start files included, carries them
#   -ftrivial-auto-var-init=zero     in where the compiler has it (g++ 12; clang 14 only behind a
#                                    flag meant to warn it off): no local is ever read uninitialised
#   -fno-delete-null-pointer-checks  in: checks kept where undefined behaviour would allow removing
#   -fno-strict-overflow             them, signed and pointer overflow wrap instead of being assumed
#   -fno-strict-aliasing             away, and no optimisation rests on type-based aliasing
#   -Wtrampolines, -Wbidi-chars=any  in where the compiler has them: no executable stack for nested
#                                    functions, and no bidirectional controls hidden in the source
#   -Wl,-z,relro -Wl,-z,now          in for ELF: relocations read-only, bound at start-up
#   -Wl,-z,noexecstack               in for ELF: the stack is never executable, whatever an object says
#   -Wl,--as-needed, -Wl,--no-copy-dt-needed-entries
#                                    in for ELF: only the libraries that the game calls are needed
#   -fPIE -pie                       in: see rpsls_link_runtime below
#   -Wl,-z,nodlopen                  out: it marks shared objects, and the project builds none
#   -fexceptions                     out: it is for C code that C++ calls; floor.c stands alone
#   -fstrict-flex-arrays=3           out: g++ 13 and later
#   -fhardened                       out: g++ 14 and later, and the options above say what it would
# Windows executables keep ASLR with high entropy and DEP; the stack protector there needs libssp
# at link time.
function(rpsls_supported_flags list)
    foreach(flag IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "RPSLS_HAS${flag}" variable)
        check_cxx_compiler_flag(${flag} ${variable})
        if(${variable})
            list(APPEND ${list} ${flag})
        endif()
    endforeach()
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()

if(RPSLS_BUILD_POLICY)
    set(rpsls_hardening -fstack-protector-strong -Wformat -Wformat=2 -Werror=format-security
                        -fno-delete-null-pointer-checks -fno-strict-overflow -fno-strict-aliasing)
    rpsls_supported_flags(rpsls_hardening -ftrivial-auto-var-init=zero -Wtrampolines
                          -Wbidi-chars=any)
    if(MINGW)
        set(rpsls_hardening_link -fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va
                                 -Wl,--nxcompat)
    else()
        list(APPEND rpsls_hardening -fstack-clash-protection)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
            rpsls_supported_flags(rpsls_hardening -fcf-protection=full)
        elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
            rpsls_supported_flags(rpsls_hardening -mbranch-protection=standard)
        endif()
        set(rpsls_hardening_link -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--as-needed
                                 -Wl,--no-copy-dt-needed-entries)
    endif()
    list(APPEND rpsls_hardening "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")

    # Reproducible objects: source paths recorded relative to the source tree.
    set(rpsls_reproducible "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
endif()

# How executables take the C and C++ runtimes. MinGW builds link them in (no MinGW DLL is needed
# on Windows); so do others with RPSLS_STATIC_RUNTIME, as a static PIE so that ASLR still
# applies. The rest link against the system's libraries: as PIEs under the policy, and with the
# toolchain's default otherwise (a PIE with Debian's).
function(rpsls_link_runtime target)
    if(MINGW)
        target_link_options(${target} PRIVATE -static)
    elseif(RPSLS_STATIC_RUNTIME)
        # Not through POSITION_INDEPENDENT_CODE, whose -pie would undo -static-pie.
        target_compile_options(${target} PRIVATE -fPIE)
        target_link_options(${target} PRIVATE -static-pie)
    elseif(RPSLS_BUILD_POLICY)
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
        if(RPSLS_BUILD_POLICY OR RPSLS_STATIC_RUNTIME)
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
        if(MINGW AND RPSLS_BUILD_POLICY)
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
