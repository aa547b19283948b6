# Run by CPack's External generator once it has installed a package's files into its staging
# folder, which is named as the package: writes that folder into RPSLS_PACKAGE_DIRECTORY as an
# archive that is the same whoever makes it and on whatever file system. Members come sorted by
# path, owned by root (0/0), with the modes rw-r--r-- or rwxr-xr-x and every time stamp at the
# source date epoch.
set(epoch ${CPACK_RPSLS_SOURCE_DATE_EPOCH})
get_filename_component(folder "${CPACK_TEMPORARY_DIRECTORY}" NAME)
get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
if(CPACK_INSTALLED_DIRECTORIES)
    set(CPACK_RPSLS_ARCHIVE_FORMAT tar.gz)
endif()
file(MAKE_DIRECTORY "${CPACK_RPSLS_PACKAGE_DIRECTORY}")
set(package "${CPACK_RPSLS_PACKAGE_DIRECTORY}/${folder}.${CPACK_RPSLS_ARCHIVE_FORMAT}")

execute_process(COMMAND chmod -R u=rwX,go=rX "${folder}" WORKING_DIRECTORY "${staging}"
                COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_RPSLS_ARCHIVE_FORMAT STREQUAL "zip")
    # zip takes the times from the files and records them as local times; -X leaves out owners
    # and the extra time fields. It keeps a time in steps of two seconds and rounds an odd second
    # up, past the moment, so the files are dated at the even second of the step that holds it.
    file(REMOVE "${package}")
    math(EXPR zip_epoch "${epoch} - ${epoch} % 2")
    execute_process(COMMAND find "${folder}" -exec touch -h -d @${zip_epoch} {} +
                    WORKING_DIRECTORY "${staging}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
        COMMAND find "${folder}"
        # Sorted folder by folder, as tar sorts: the separator sorts before every other byte.
        COMMAND tr / "\\001"
        COMMAND env LC_ALL=C sort
        COMMAND tr "\\001" /
        COMMAND env TZ=UTC zip -q -X -9 --names-stdin "${package}"
        WORKING_DIRECTORY "${staging}" COMMAND_ERROR_IS_FATAL ANY)
else()
    execute_process(
        COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                --mtime=@${epoch} "${folder}"
        COMMAND gzip -9 -n
        WORKING_DIRECTORY "${staging}" OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
endif()
message(STATUS "Package ${package} written")
