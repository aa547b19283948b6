include(GNUInstallDirs)

install(TARGETS rpsls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
    install(FILES README.md DESTINATION .)
else()
    install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Man pages are installed compressed, as Debian's packages keep them.
    set(rpsls_man_page "${PROJECT_BINARY_DIR}/rpsls.6.gz")
    add_custom_command(
        OUTPUT "${rpsls_man_page}"
        COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/doc/rpsls.6" > "${rpsls_man_page}"
        DEPENDS "${PROJECT_SOURCE_DIR}/doc/rpsls.6"
        VERBATIM)
    add_custom_target(rpsls_man_page ALL DEPENDS "${rpsls_man_page}")
    install(FILES "${rpsls_man_page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

set(CPACK_PACKAGE_NAME rpsls)
set(CPACK_PACKAGE_VENDOR "The rpsls developers")
set(CPACK_PACKAGE_CONTACT "The rpsls developers <rpsls@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
