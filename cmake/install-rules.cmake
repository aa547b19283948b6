# What installs with the game: the executable, a README for players and the changelog, and
# outside Windows the man page rpsls(6). On Linux the man page and the changelog are compressed as
# Debian keeps them (gzip -n: no name or time of the source inside). Installed directories get
# the same modes whatever the installer's umask.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS rpsls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# On Windows the texts lie beside bin/ as .txt files with CR LF line ends, which every Windows
# editor shows as lines.
function(rpsls_install_windows_text source name)
    file(READ "${source}" content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE "${PROJECT_BINARY_DIR}/${name}" "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/${source}")
    install(FILES "${PROJECT_BINARY_DIR}/${name}" DESTINATION .)
endfunction()
if(WIN32)
    rpsls_install_windows_text(doc/README README.txt)
    rpsls_install_windows_text(debian/changelog changelog.txt)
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
