# Every flag that the project adds to its own code, and why. The environment's flags (CXXFLAGS,
# CPPFLAGS, LDFLAGS, as CMake takes them; a distribution's, such as those that dpkg-buildflags
# gives a Debian build) come first and win: a setting that they already make, at whatever level,
# is not made again, so that no flag is doubled and no level of theirs is overridden. The
# project's own policy thus hardens the builds that no distribution's flags reach (the static
# Linux executables, the Windows executable, the developers' presets) and adds to the others only
# what their flags lack.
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

# Hardening, after the OpenSSF "Compiler Options Hardening Guide for C and C++", a line for each
# of its options: why it is in, or why it is out.
#   -fstack-protector-strong         in: a canary in every function with an array or an address
#   -Wformat -Wformat=2              in: format strings checked, -Werror=format-security fatal
#   -U/-D_FORTIFY_SOURCE=3           in, outside Debug builds (it needs optimisation): checked C
#                                    library calls, sizes known only at run time included (glibc
#                                    2.34 and g++ 12 have level 3; mingw-w64 takes it as 2). A
#                                    compiler's own default level is undefined first, so that none
#                                    warns of a redefinition; a level in the environment's flags
#                                    stands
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

# Drops from `list` each flag whose setting the environment's flags already make. A setting with
# levels (-fstack-protector-strong, -D_FORTIFY_SOURCE=3, -fcf-protection=full, ...) is made by
# any of its levels; any other flag only by itself.
set(rpsls_environment_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ")
set(rpsls_leveled_settings -D_FORTIFY_SOURCE -fstack-protector -fcf-protection
                           -mbranch-protection -ftrivial-auto-var-init -ffile-prefix-map)
function(rpsls_drop_given list)
    set(kept "")
    foreach(flag IN LISTS ${list})
        set(given FALSE)
        foreach(setting IN LISTS rpsls_leveled_settings)
            string(FIND "${rpsls_environment_flags}" " ${setting}" at)
            string(FIND "${flag}" "${setting}" own)
            if(own EQUAL 0 AND at GREATER_EQUAL 0)
                set(given TRUE)
            endif()
        endforeach()
        string(FIND "${rpsls_environment_flags}" " ${flag} " at)
        if(NOT given AND at LESS 0)
            list(APPEND kept "${flag}")
        endif()
    endforeach()
    set(${list} "${kept}" PARENT_SCOPE)
endfunction()

set(rpsls_hardening -fstack-protector-strong -Wformat -Wformat=2 -Werror=format-security
                    -fno-delete-null-pointer-checks -fno-strict-overflow -fno-strict-aliasing)
rpsls_supported_flags(rpsls_hardening -ftrivial-auto-var-init=zero -Wtrampolines -Wbidi-chars=any)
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
rpsls_drop_given(rpsls_hardening)
rpsls_drop_given(rpsls_hardening_link)
set(rpsls_fortify -D_FORTIFY_SOURCE=3)
rpsls_drop_given(rpsls_fortify)
if(rpsls_fortify)
    list(APPEND rpsls_hardening "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()

# Reproducible objects: source paths recorded relative to the source tree, and no link time in
# the header of a Windows executable, which is stripped as it is linked (-s) so that no strip
# after the link writes a time there.
set(rpsls_reproducible "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
rpsls_drop_given(rpsls_reproducible)
if(MINGW)
    set(rpsls_reproducible_link -Wl,--no-insert-timestamp -s)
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
