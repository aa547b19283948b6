# Builds of one commit are byte-identical wherever and whenever they are made: paths compiled
# into the objects are relative to the source tree, and every time stamp that lands in an
# artefact (archive members, the Windows executable's header) is RPSLS_SOURCE_DATE_EPOCH.
#
# That is SOURCE_DATE_EPOCH from the environment where it is set, else the time of the last
# commit, so that a user's build of a commit equals CI's. A tree without git history falls back
# to the version's date below.
set(rpsls_release_epoch 1797897600) # 2026-12-22, the date of version 1.0.0 in its man page

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(rpsls_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE rpsls_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_failed ERROR_QUIET)
        # Configure again after every commit or checkout, so the time follows the tree.
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(EXISTS "${git_dir}/logs/HEAD")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
        endif()
    endif()
    if(NOT GIT_FOUND OR git_failed OR rpsls_epoch STREQUAL "")
        set(rpsls_epoch ${rpsls_release_epoch})
    endif()
endif()
if(NOT rpsls_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a count of seconds, not '${rpsls_epoch}'")
endif()
set(RPSLS_SOURCE_DATE_EPOCH ${rpsls_epoch})
message(STATUS "Time stamps in the artefacts: ${RPSLS_SOURCE_DATE_EPOCH} (SOURCE_DATE_EPOCH)")

function(rpsls_reproducible target)
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
    # The PE linker writes the time of the link into the header unless SOURCE_DATE_EPOCH is set.
    get_target_property(type ${target} TYPE)
    if(MINGW AND type STREQUAL "EXECUTABLE")
        set_target_properties(
            ${target} PROPERTIES CXX_LINKER_LAUNCHER
                                 "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${RPSLS_SOURCE_DATE_EPOCH}")
    endif()
endfunction()
