# Hardening of the code the project ships (the game and the benchmark's floor programs, so that
# they are measured alike). Test and third-party code is left as it is.
#
# Compiled with stack protector, fortified C library calls (which need optimisation, so not in
# Debug builds) and format checks; natively also with stack-clash probes and control-flow
# marking. Code is position independent (for executables see rpsls_link_runtime). Natively,
# executables have read-only relocations bound at start-up (RELRO, BIND_NOW); on Windows they
# keep ASLR with high entropy and DEP.
include(CheckPIESupported)
check_pie_supported()

set(rpsls_hardening_compile_options -fstack-protector-strong -Wformat -Werror=format-security
                                    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
if(MINGW)
    # The stack protector at link time brings in libssp, which MinGW's C runtime needs for it.
    set(rpsls_hardening_link_options -fstack-protector-strong -Wl,--dynamicbase
                                     -Wl,--high-entropy-va -Wl,--nxcompat)
else()
    list(APPEND rpsls_hardening_compile_options -fstack-clash-protection -fcf-protection)
    set(rpsls_hardening_link_options -Wl,-z,relro -Wl,-z,now)
endif()

# A Debian package takes Debian's own build flags, with every hardening feature on, on top.
if(RPSLS_DEBIAN_PACKAGE)
    find_program(RPSLS_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${RPSLS_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(rpsls_dpkg_${kind} UNIX_COMMAND "${flags}")
    endforeach()
    list(APPEND rpsls_hardening_compile_options ${rpsls_dpkg_CPPFLAGS} ${rpsls_dpkg_CXXFLAGS})
    list(APPEND rpsls_hardening_link_options ${rpsls_dpkg_LDFLAGS})
endif()

function(rpsls_harden target)
    target_compile_options(${target} PRIVATE ${rpsls_hardening_compile_options})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE ${rpsls_hardening_link_options})
    else()
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        if(MINGW)
            # Whatever links a protected library needs libssp too.
            target_link_options(${target} INTERFACE -fstack-protector-strong)
        endif()
    endif()
endfunction()
