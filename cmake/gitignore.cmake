# rpsls_gitignore_regexes(DIR OUT): the patterns of DIR/.gitignore, and git's own data, as
# regular expressions over absolute paths, for CPACK_SOURCE_IGNORE_FILES. A pattern with a slash
# before its end is anchored at DIR, one without matches at any depth; "*" and "?" stay within
# one path component, and a trailing slash is taken as matching whatever lies below. Negation,
# "**", classes and escapes are refused rather than read wrongly.

function(rpsls_regex_escape text out)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${text}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

function(rpsls_gitignore_regexes dir out)
    rpsls_regex_escape("${dir}" root)
    set(regexes "^${root}/\\.git(/|$)")
    file(STRINGS "${dir}/.gitignore" lines)
    foreach(line IN LISTS lines)
        if(line MATCHES "^(#|$)")
            continue()
        endif()
        if(line MATCHES "^!|\\*\\*|[][\\\\]|^ | $")
            message(FATAL_ERROR ".gitignore: '${line}' uses a form that the source release's "
                                "file list does not read; use '/', '*' and '?' only")
        endif()
        string(REGEX REPLACE "/$" "" pattern "${line}")
        if(pattern MATCHES "/")
            string(REGEX REPLACE "^/" "" pattern "${pattern}")
            set(prefix "^${root}/")
        else()
            set(prefix "^${root}/(.*/)?")
        endif()
        rpsls_regex_escape("${pattern}" pattern)
        string(REPLACE "\\*" "[^/]*" pattern "${pattern}")
        string(REPLACE "\\?" "[^/]" pattern "${pattern}")
        list(APPEND regexes "${prefix}${pattern}(/|$)")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/.gitignore")
    set(${out} "${regexes}" PARENT_SCOPE)
endfunction()
