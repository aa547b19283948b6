# shellcheck shell=bash
# Sourced, in the source tree, by the CI scripts: sets version, epoch (the one time stamp of every
# member of every package) and origin (debian/changelog, or SOURCE_DATE_EPOCH where the
# environment sets it) as cmake/changelog.cmake, the builds' reader of debian/changelog, gives
# them.
changelog=$(cmake -P cmake/changelog.cmake)
# shellcheck disable=SC2034 # for the scripts that source this
read -r version epoch origin _ <<<"$changelog"
