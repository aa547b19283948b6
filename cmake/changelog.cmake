# The builds' reader of debian/changelog. The release is described once, by its newest entry: its
# version is the project's version, and the moment in its trailer line, in whatever time zone dch
# wrote it, gives the man page's date (RPSLS_RELEASE_DATE, in UTC) and every time stamp in the
# packages (RPSLS_SOURCE_DATE_EPOCH), as debhelper takes it for the .deb; SOURCE_DATE_EPOCH,
# where the environment sets it as reproducible-builds tools do, takes the entry's place there.
#   include(cmake/changelog.cmake)   before project(), which takes RPSLS_VERSION
#   cmake [-DRPSLS_CHANGELOG=FILE] -P cmake/changelog.cmake
#                                    prints "VERSION EPOCH ORIGIN DATE" for scripts, ORIGIN being
#                                    debian/changelog or SOURCE_DATE_EPOCH
if(NOT DEFINED RPSLS_CHANGELOG)
    set(RPSLS_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
endif()
file(READ "${RPSLS_CHANGELOG}" rpsls_changelog)
if(NOT rpsls_changelog MATCHES "^rpsls \\(([^)]*)\\) ")
    message(FATAL_ERROR "debian/changelog does not start with an entry for rpsls "
                        "('rpsls (VERSION) DISTRIBUTION; urgency=URGENCY'): dch --create makes one")
endif()
set(RPSLS_VERSION "${CMAKE_MATCH_1}")
# The package is native: its version is the upstream version alone, with no Debian revision.
if(NOT RPSLS_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "debian/changelog: the newest entry's version '${RPSLS_VERSION}' is not "
                        "MAJOR.MINOR.PATCH, three numbers (1.0.1, say), as rpsls's versions are")
endif()

# The trailer's form, in words and as an example. CMake folds blanks when it wraps a message, but
# keeps a line that starts with blanks as it stands.
string(CONCAT rpsls_trailer_rule
       "a blank, two dashes, a blank, the name, a blank, the email address in angle brackets, "
       "two blanks (not one), and the date, as in:\n"
       "  ' -- NAME <EMAIL>  Day, DD Mon YYYY HH:MM:SS +HHMM'")
# The newest entry runs up to the next line that starts an entry (a name at the line's start).
string(REGEX REPLACE "\n[a-z0-9].*" "" rpsls_newest_entry "${rpsls_changelog}")
string(FIND "${rpsls_newest_entry}" "\n -- " rpsls_trailer_at)
if(rpsls_trailer_at LESS 0)
    message(FATAL_ERROR "debian/changelog: the newest entry, for ${RPSLS_VERSION}, has no trailer "
                        "line: ${rpsls_trailer_rule}")
endif()
string(SUBSTRING "${rpsls_newest_entry}" 0 ${rpsls_trailer_at} rpsls_before_trailer)
string(REGEX MATCHALL "\n" rpsls_line_ends "${rpsls_before_trailer}")
list(LENGTH rpsls_line_ends rpsls_trailer_line)
math(EXPR rpsls_trailer_line "${rpsls_trailer_line} + 2")
math(EXPR rpsls_trailer_at "${rpsls_trailer_at} + 1")
string(SUBSTRING "${rpsls_newest_entry}" ${rpsls_trailer_at} -1 rpsls_trailer)
string(REGEX REPLACE "\n.*" "" rpsls_trailer "${rpsls_trailer}")

set(rpsls_digit2 "([0-9][0-9])")
set(rpsls_trailer_pattern "^ -- [^<]*<[^>]*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ")
string(APPEND rpsls_trailer_pattern "([0-9][0-9][0-9][0-9]) ${rpsls_digit2}:${rpsls_digit2}:")
string(APPEND rpsls_trailer_pattern "${rpsls_digit2} ([+-])${rpsls_digit2}${rpsls_digit2}$")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
if(rpsls_trailer MATCHES "${rpsls_trailer_pattern}")
    list(FIND month_names "${CMAKE_MATCH_2}" month_index)
endif()
if(NOT rpsls_trailer MATCHES "${rpsls_trailer_pattern}" OR month_index LESS 0)
    message(FATAL_ERROR "debian/changelog line ${rpsls_trailer_line}: the trailer of the newest "
                        "entry is not ${rpsls_trailer_rule}\nIt is:\n  '${rpsls_trailer}'")
endif()
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
set(hour ${CMAKE_MATCH_4})
set(minute ${CMAKE_MATCH_5})
set(second ${CMAKE_MATCH_6})
set(offset_sign ${CMAKE_MATCH_7})
set(offset_hours ${CMAKE_MATCH_8})
set(offset_minutes ${CMAKE_MATCH_9})
string(REGEX REPLACE "^.*>  ([A-Z][a-z][a-z]),.*$" "\\1" day_name "${rpsls_trailer}")
math(EXPR month "${month_index} + 1")

# A moment that the calendar has, as dpkg's and lintian's readers take it; dpkg's reader would
# carry 31 Feb over into March.
set(days_in_month 31 28 31 30 31 30 31 31 30 31 30 31)
list(GET days_in_month ${month_index} last_day)
if(month EQUAL 2)
    math(EXPR by_4 "${year} % 4")
    math(EXPR by_100 "${year} % 100")
    math(EXPR by_400 "${year} % 400")
    if(by_400 EQUAL 0 OR (by_4 EQUAL 0 AND NOT by_100 EQUAL 0))
        set(last_day 29)
    endif()
endif()
set(rpsls_wrong_moment "")
if(year LESS 1970)
    set(rpsls_wrong_moment "the year ${year} is before 1970, the first year that a time stamp holds")
elseif(day LESS 1 OR day GREATER last_day)
    set(rpsls_wrong_moment "${month_name} ${year} has no day ${day}")
elseif(hour GREATER 23 OR minute GREATER 59 OR second GREATER 59)
    set(rpsls_wrong_moment "${hour}:${minute}:${second} is no time of day")
elseif(offset_hours GREATER 14 OR offset_minutes GREATER 59)
    string(CONCAT rpsls_wrong_moment "${offset_sign}${offset_hours}${offset_minutes} is no offset "
                  "from UTC (none is more than 14 hours, and an hour has 60 minutes)")
endif()
if(NOT rpsls_wrong_moment STREQUAL "")
    message(FATAL_ERROR "debian/changelog line ${rpsls_trailer_line}: the trailer of the newest "
                        "entry names no real moment: ${rpsls_wrong_moment}: '${rpsls_trailer}'")
endif()
math(EXPR seconds "${hour} * 3600 + ${minute} * 60 + ${second}")
math(EXPR offset "${offset_sign}1 * (${offset_hours} * 3600 + ${offset_minutes} * 60)")

# Days from 1970-01-01 to the civil date (years begin in March, so that the leap day comes
# last), then the moment in UTC: local time less the offset from UTC.
set(march_year ${year})
if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
endif()
math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
math(EXPR days "${march_year} * 365 + ${march_year} / 4 - ${march_year} / 100 + ${march_year} / 400 + ${day_of_year}")
math(EXPR days "${days} - 719468")
# 1970-01-01 was a Thursday.
math(EXPR weekday "(${days} + 4) % 7")
list(GET day_names ${weekday} right_day_name)
if(NOT day_name STREQUAL right_day_name)
    message(FATAL_ERROR "debian/changelog line ${rpsls_trailer_line}: the trailer of the newest "
                        "entry names the wrong day: ${day} ${month_name} ${year} is a "
                        "${right_day_name}, not a ${day_name}: '${rpsls_trailer}'")
endif()
math(EXPR RPSLS_RELEASE_EPOCH "${days} * 86400 + ${seconds} - ${offset}")
if(RPSLS_RELEASE_EPOCH LESS 0)
    message(FATAL_ERROR "debian/changelog line ${rpsls_trailer_line}: the trailer of the newest "
                        "entry names a moment before 1970-01-01 00:00:00 UTC, the first that a "
                        "time stamp holds: '${rpsls_trailer}'")
endif()

# The UTC date of that moment: string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
set(rpsls_outer_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${RPSLS_RELEASE_EPOCH})
string(TIMESTAMP RPSLS_RELEASE_DATE "%Y-%m-%d" UTC)
if(rpsls_outer_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
else()
    set(ENV{SOURCE_DATE_EPOCH} "${rpsls_outer_epoch}")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(RPSLS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    set(rpsls_epoch_origin "SOURCE_DATE_EPOCH")
else()
    set(RPSLS_SOURCE_DATE_EPOCH ${RPSLS_RELEASE_EPOCH})
    set(rpsls_epoch_origin "debian/changelog")
endif()
if(NOT RPSLS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR
            "SOURCE_DATE_EPOCH must be a count of seconds, not '${RPSLS_SOURCE_DATE_EPOCH}'")
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${RPSLS_VERSION} ${RPSLS_SOURCE_DATE_EPOCH}"
                            "${rpsls_epoch_origin} ${RPSLS_RELEASE_DATE}")
else()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${RPSLS_CHANGELOG}")
    message(STATUS "Time stamps in the packages: ${RPSLS_SOURCE_DATE_EPOCH} (${rpsls_epoch_origin})")
endif()
