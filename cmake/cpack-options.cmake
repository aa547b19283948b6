# Read by cpack before it installs a package's files. strip writes the current time into the
# header of a Windows executable unless SOURCE_DATE_EPOCH is set; 0 keeps the header as the
# linker wrote it (--no-insert-timestamp), with no time, so the packaged rpsls.exe carries none.
set(ENV{SOURCE_DATE_EPOCH} 0)
