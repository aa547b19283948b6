# The release is described once, by the newest entry of debian/changelog: its version is the
# project's version, and its date goes into the man page and, where the tree knows no commit
# time, into the packages' time stamps. Read before project(), which takes the version.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog" rpsls_changelog)
if(NOT rpsls_changelog MATCHES "^rpsls \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    message(FATAL_ERROR "debian/changelog does not start with an entry for rpsls")
endif()
set(RPSLS_VERSION "${CMAKE_MATCH_1}")

set(rpsls_trailer "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])")
string(APPEND rpsls_trailer " ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) \\+0000\n")
if(NOT rpsls_changelog MATCHES "${rpsls_trailer}")
    message(FATAL_ERROR "the newest entry of debian/changelog needs a trailer with a date in UTC")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(RPSLS_RELEASE_DATE "${year}-0${month}-${day}")
else()
    set(RPSLS_RELEASE_DATE "${year}-${month}-${day}")
endif()

# The same moment in seconds since 1970 (days from a civil date: years begin in March, so that
# the leap day comes last).
if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
endif()
math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${day_of_year} - 719468")
math(EXPR RPSLS_RELEASE_EPOCH "${days} * 86400 + ${seconds}")
