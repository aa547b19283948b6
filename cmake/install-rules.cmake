# What installs with the game: the executable, a README for players and, outside Windows, the
# man page rpsls(6) and the changelog, compressed as Debian keeps them. A Debian package puts the
# game where games go, in /usr/games (see RPSLS_DEBIAN_PACKAGE).
include(GNUInstallDirs)
# Directories get the same modes whatever the umask of the one who installs or packages.
set(rpsls_directory_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${rpsls_directory_permissions})

install(TARGETS rpsls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
    install(FILES doc/README RENAME README.txt DESTINATION .)
    return()
endif()

install(FILES doc/README DESTINATION ${CMAKE_INSTALL_DOCDIR})

# gzip -n leaves the name and time of the source out of the compressed file.
function(rpsls_install_compressed source destination)
    get_filename_component(name "${source}" NAME)
    set(compressed "${PROJECT_BINARY_DIR}/${name}.gz")
    add_custom_command(
        OUTPUT "${compressed}"
        COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/${source}" > "${compressed}"
        DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "rpsls_compress_${name}" target)
    add_custom_target(${target} ALL DEPENDS "${compressed}")
    install(FILES "${compressed}" DESTINATION "${destination}")
endfunction()

rpsls_install_compressed(doc/rpsls.6 ${CMAKE_INSTALL_MANDIR}/man6)
rpsls_install_compressed(doc/changelog ${CMAKE_INSTALL_DOCDIR})
