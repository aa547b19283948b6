# Run by CPack after it has written a package. CPack's .deb takes the modes in the headers of
# its three members (debian-binary, control.tar.gz, data.tar.gz) from files that it makes under
# the packager's umask; here they are set to 100644, as dpkg-deb writes them, so that the .deb
# is the same from every packager. Nothing else in the package changes.
#
# An ar member header is 60 bytes: name (16), time (12), owner (6), group (6), mode (8), size (10)
# and a 2-byte end mark; each member's data follows its header, padded to an even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(mode_field "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
    file(WRITE "${mode_field}" "100644  ")
    file(SIZE "${package}" package_size)
    set(at 8)
    while(at LESS package_size)
        math(EXPR mode_at "${at} + 40")
        math(EXPR size_at "${at} + 48")
        file(READ "${package}" member_size OFFSET ${size_at} LIMIT 10)
        execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                        INPUT_FILE "${mode_field}" COMMAND_ERROR_IS_FATAL ANY)
        string(STRIP "${member_size}" member_size)
        math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
    file(REMOVE "${mode_field}")
endforeach()
