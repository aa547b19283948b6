# Read by cpack before it installs a package's files. The tools it runs take the packages' time:
# strip writes a time into the header of a Windows executable unless SOURCE_DATE_EPOCH is set.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_RPSLS_SOURCE_DATE_EPOCH}")
