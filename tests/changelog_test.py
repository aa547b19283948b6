#!/usr/bin/env python3
"""Tests of cmake/changelog.cmake, the builds' reader of debian/changelog, on changelogs written
here: the moment of the newest entry's trailer in any time zone, as seconds since 1970 and as a UTC
date; SOURCE_DATE_EPOCH in its place; a malformed trailer, or one whose moment the calendar lacks,
refused with its line; and a version of another form refused. Python's own date arithmetic is the
reference, and so is dpkg-parsechangelog, debhelper's reader, where it is installed.

Usage: changelog_test.py CMAKE READER
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile

ENTRY = """rpsls ({version}) unstable; urgency=medium

  * A release.

 -- A Maintainer <maintainer@example.invalid>  {moment}

rpsls (0.9.0) unstable; urgency=medium

  * An older release, whose trailer is never read.

 -- A Maintainer <maintainer@example.invalid>  Mon, 01 Jan 2001 00:00:00 +0000
"""

# Trailer moments, each crossing a day, a year or a leap day between its zone and UTC.
MOMENTS = [
    "Fri, 01 Jan 2027 02:00:00 +0530",
    "Thu, 31 Dec 2026 20:00:00 -1000",
    "Tue, 29 Feb 2028 23:59:59 +0000",
    "Mon, 1 Mar 2100 00:30:00 +0100",
    "Sat, 01 Mar 2025 00:00:00 +1400",
]


def read(cmake, reader, changelog, environment=None):
    return subprocess.run([cmake, "-DRPSLS_CHANGELOG=" + changelog, "-P", reader],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=environment, check=False)


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return path


def main():
    cmake, reader = sys.argv[1:3]
    without_epoch = {key: value for key, value in os.environ.items()
                     if key != "SOURCE_DATE_EPOCH"}
    dpkg = shutil.which("dpkg-parsechangelog")
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for moment in MOMENTS:
            changelog = write(folder, "changelog", ENTRY.format(version="1.2.3", moment=moment))
            utc = datetime.datetime.strptime(moment, "%a, %d %b %Y %H:%M:%S %z")
            expected = "1.2.3 %d debian/changelog %s" % (utc.timestamp(), utc.astimezone(
                datetime.timezone.utc).strftime("%Y-%m-%d"))
            got = read(cmake, reader, changelog, without_epoch)
            if got.returncode != 0 or got.stdout.strip() != expected:
                failures.append("%s: %r, expected %r (%s)" % (moment, got.stdout.strip(),
                                                            expected, got.stderr.strip()))
            if dpkg:
                timestamp = subprocess.run([dpkg, "-l", changelog, "-S", "Timestamp"],
                                           stdout=subprocess.PIPE, text=True, check=True)
                if timestamp.stdout.strip() != expected.split()[1]:
                    failures.append("%s: dpkg-parsechangelog says %s" % (moment,
                                                                         timestamp.stdout.strip()))

        changelog = write(folder, "changelog",
                          ENTRY.format(version="1.2.3", moment=MOMENTS[0]))
        got = read(cmake, reader, changelog, dict(without_epoch, SOURCE_DATE_EPOCH="1234567890"))
        if got.stdout.strip() != "1.2.3 1234567890 SOURCE_DATE_EPOCH 2026-12-31":
            failures.append("SOURCE_DATE_EPOCH in the entry's place: %r" % got.stdout.strip())

        for moment, why in (("Fri, 01 Jan 2027 02:00:00", "without its offset"),
                            ("Fri, 01 Foo 2027 02:00:00 +0530", "with no month"),
                            ("01 Jan 2027 02:00:00 +0530", "without its day name")):
            changelog = write(folder, "changelog", ENTRY.format(version="1.2.3", moment=moment))
            got = read(cmake, reader, changelog, without_epoch)
            if got.returncode == 0 or "debian/changelog line 5: the trailer" not in got.stderr:
                failures.append("a trailer %s was not refused at its line: %r %r"
                                % (why, got.stdout, got.stderr))

        # One blank before the date, the usual slip, is refused with the rule in words, and the
        # example and the line as they stand: CMake folds blanks only where it wraps a line.
        changelog = write(folder, "changelog", ENTRY.format(version="1.2.3", moment="X").replace(
            ">  X", "> Fri, 01 Jan 2027 02:00:00 +0530"))
        got = read(cmake, reader, changelog, without_epoch)
        if got.returncode == 0 or "two blanks (not one)" not in " ".join(got.stderr.split()) or \
                "' -- NAME <EMAIL>  Day, DD Mon YYYY HH:MM:SS +HHMM'" not in got.stderr or \
                "> Fri, 01 Jan 2027 02:00:00 +0530'" not in got.stderr:
            failures.append("a trailer with one blank before the date was not refused with the "
                            "rule in words: %r" % got.stderr)

        # Moments that the calendar lacks, which dpkg's reader would carry over or take as
        # they stand; CMake folds its message's lines, so the words are compared unfolded.
        for moment, words in (
                ("Tue, 31 Feb 2026 10:00:00 +0000", "Feb 2026 has no day 31"),
                ("Sun, 29 Feb 2100 10:00:00 +0000", "Feb 2100 has no day 29"),
                ("Fri, 01 Jan 2027 24:00:00 +0000", "24:00:00 is no time of day"),
                ("Fri, 01 Jan 2027 23:60:00 +0000", "23:60:00 is no time of day"),
                ("Fri, 01 Jan 2027 10:00:00 +9999", "+9999 is no offset from UTC"),
                ("Fri, 01 Jan 2027 10:00:00 +1500", "+1500 is no offset from UTC"),
                ("Wed, 31 Dec 1969 23:00:00 +0000", "the year 1969 is before 1970"),
                ("Thu, 01 Jan 1970 00:30:00 +0100", "a moment before 1970-01-01 00:00:00 UTC"),
                ("Mon, 01 Jan 2027 02:00:00 +0530", "01 Jan 2027 is a Fri, not a Mon")):
            changelog = write(folder, "changelog", ENTRY.format(version="1.2.3", moment=moment))
            got = read(cmake, reader, changelog, without_epoch)
            said = " ".join(got.stderr.split())
            if got.returncode == 0 or "debian/changelog line 5: the trailer" not in said \
                    or words not in said:
                failures.append("%s was not refused with %r: %r %r"
                                % (moment, words, got.stdout, said))

        for text, words in (("", "does not start with an entry for rpsls"),
                            (ENTRY.format(version="1.0.1-1", moment=MOMENTS[0]),
                             "version '1.0.1-1' is not MAJOR.MINOR.PATCH"),
                            (ENTRY.format(version="1.0.0a", moment=MOMENTS[0]),
                             "version '1.0.0a' is not MAJOR.MINOR.PATCH")):
            got = read(cmake, reader, write(folder, "changelog", text), without_epoch)
            said = " ".join(got.stderr.split())
            if got.returncode == 0 or words not in said:
                failures.append("%r was not refused with %r: %r" % (text[:30], words, said))
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("ok: %d moments read, %s" % (len(MOMENTS), "and dpkg-parsechangelog agrees"
                                             if dpkg else "(no dpkg-parsechangelog here)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
