# What installs with the game: the executable, a README for players and the changelog, and
# outside Windows the man page rpsls(6). On Linux the man page and the changelog are compressed as
# Debian keeps them (gzip -n: no name or time of the source inside). Installed directories get
# the same modes whatever the installer's umask.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS rpsls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# On Windows the texts lie beside bin/ as .txt files with CR LF line ends, which every Windows
# editor shows as lines: the player's guide, followed by how to check the download with what
# Windows has, and the changelog.
function(rpsls_install_windows_text name)
    set(content "")
    foreach(source IN LISTS ARGN)
        file(READ "${source}" part)
        string(APPEND content "${part}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    endforeach()
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE "${PROJECT_BINARY_DIR}/${name}" "${content}")
    install(FILES "${PROJECT_BINARY_DIR}/${name}" DESTINATION .)
endfunction()
if(WIN32)
    configure_file(windows/checking.txt.in checking.txt @ONLY)
    rpsls_install_windows_text(README.txt "${PROJECT_SOURCE_DIR}/doc/README"
                               "${PROJECT_BINARY_DIR}/checking.txt")
    rpsls_install_windows_text(changelog.txt "${PROJECT_SOURCE_DIR}/debian/changelog")
    return()
endif()

install(FILES doc/README DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(doc/rpsls.6.in rpsls.6 @ONLY)
foreach(document "${PROJECT_BINARY_DIR}/rpsls.6" "${PROJECT_SOURCE_DIR}/debian/changelog")
    get_filename_component(name "${document}" NAME)
    add_custom_command(
        OUTPUT "${name}.gz"
        COMMAND gzip -9 -n -c "${document}" > "${name}.gz"
        DEPENDS "${document}"
        VERBATIM)
    list(APPEND rpsls_compressed_documents "${PROJECT_BINARY_DIR}/${name}.gz")
endforeach()
add_custom_target(rpsls_documents ALL DEPENDS ${rpsls_compressed_documents})
install(FILES "${PROJECT_BINARY_DIR}/rpsls.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
