#!/usr/bin/env python3
"""A build configured without the presets, as a distribution configures it, carries the flags of
its environment alone: every compile line and every link line holds CXXFLAGS, and every link line
LDFLAGS too, as given, opt-outs included, and nothing beside them but what CMake itself writes for
any target: the include folders, the language standard, the files, and the dependency files of the
compiler and, from CMake 3.27 on, of the linker (-Wl,--dependency-file= for g++, -Xlinker
--dependency-file= for clang). Not even PIE, which the toolchain's default decides there. The
static libraries' archive lines hold no flags at all. (CMake does not read CPPFLAGS.)

Two configures are read: a plain one (`cmake -S SOURCE -B BUILD`) with opt-outs in CXXFLAGS and
LDFLAGS, and Debian's own, debian/rules' configure in a copy of the tree with a packager's opt-out
(DEB_CXXFLAGS_STRIP=-fstack-protector-strong DEB_CXXFLAGS_APPEND=-fno-stack-protector), whose
lines must hold exactly what dpkg-buildflags gives (with hardening=+all, and CPPFLAGS after
CXXFLAGS, as debhelper gives them). The second needs debhelper; where it is missing, it is left
out and the test says so.

Usage: plain_build_test.py CMAKE SOURCE_DIR
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

COMPILE_FLAGS = "-fno-stack-protector -U_FORTIFY_SOURCE -fcf-protection=none -O1"
LINK_FLAGS = "-Wl,-z,lazy -Wl,-z,norelro"


def cmake_own(word):
    """The words that CMake writes for the target, whatever the environment."""
    return (word.startswith(("-I", "-std=", "-o", "-MF", "-MT", "-Wl,--dependency-file="))
            or word in ("-MD", "-c")
            or word.endswith((".cpp", ".o", ".o.d", ".a")) or word.startswith("CMakeFiles/"))


def without_cmake_own(words):
    kept, skip = [], False
    for at, word in enumerate(words):
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF"):
            skip = True
        elif word == "-Xlinker" and words[at + 1:at + 2] and \
                words[at + 1].startswith("--dependency-file="):
            skip = True  # the linker's dependency file, as CMake writes it for clang
        elif not cmake_own(word):
            kept.append(word)
    return kept


def build_lines(build):
    """Every compile line of the build, from its compilation database, and every line of every
    target's link.txt (an executable's link, or a static library's ar and ranlib), each as the
    file it comes from and its words."""
    for command in json.loads((build / "compile_commands.json").read_text()):
        yield command["file"], shlex.split(command["command"])
    for link in sorted(build.rglob("link.txt")):
        for line in link.read_text().splitlines():
            if line.strip():
                yield str(link.relative_to(build)), shlex.split(line)


def expected_flags(words, compile_flags, link_flags):
    """The environment's flags that a line must hold, and the line's own flags."""
    tool = Path(words[0]).name
    if tool == "ranlib" or tool.endswith("-ranlib"):
        return [], without_cmake_own(words[1:])
    if tool == "ar" or tool.endswith("-ar"):
        return [], without_cmake_own(words[2:])  # words[1] is ar's operation, qc
    if "-c" in words:
        return compile_flags, without_cmake_own(words[1:])
    return compile_flags + link_flags, without_cmake_own(words[1:])


def check_lines(what, build, compile_flags, link_flags):
    """The number of lines that differ from what they must hold, each said."""
    lines = list(build_lines(build))
    failed = 0
    for origin, words in lines:
        expected, found = expected_flags(words, compile_flags, link_flags)
        if found != expected:
            print("FAIL: %s: %s: %s has %s, not %s alone"
                  % (what, origin, Path(words[0]).name, found, expected))
            failed += 1
    kinds = [expected_flags(words, compile_flags, link_flags)[0] for _, words in lines]
    if compile_flags not in kinds or compile_flags + link_flags not in kinds:
        print("FAIL: %s: no compile line or no link line found" % what)
        failed += 1
    if not failed:
        print("ok: the %d compile, link and archive lines of %s hold its flags alone"
              % (len(lines), what))
    return failed


def without_debian(environment):
    """The environment without what would change dpkg-buildflags' or debhelper's answer."""
    return {key: value for key, value in environment.items()
            if not key.startswith(("DEB_", "DH_", "DPKG_")) and key not in (
                "CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "MAKEFLAGS", "SOURCE_DATE_EPOCH")}


def check_plain(cmake, source):
    environment = dict(os.environ, CXXFLAGS=COMPILE_FLAGS, LDFLAGS=LINK_FLAGS)
    with tempfile.TemporaryDirectory() as folder:
        build = Path(folder)
        configured = subprocess.run(
            [cmake, "-S", str(source), "-B", str(build), "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configured.returncode != 0:
            print("FAIL: the plain configure failed:\n" + configured.stdout)
            return 1
        return check_lines("a plain build", build, shlex.split(COMPILE_FLAGS),
                           shlex.split(LINK_FLAGS))


def check_debian(source):
    if not (shutil.which("dh") and shutil.which("dpkg-buildflags")):
        print("(no debhelper here: the case of Debian's build is left out)")
        return 0
    # The game's own targets alone, without the tests, whose flags the game's do not depend on.
    environment = dict(without_debian(os.environ), CMAKE_EXPORT_COMPILE_COMMANDS="ON",
                       DEB_BUILD_OPTIONS="nocheck", DEB_CXXFLAGS_STRIP="-fstack-protector-strong",
                       DEB_CXXFLAGS_APPEND="-fno-stack-protector")
    with tempfile.TemporaryDirectory() as folder:
        tree = Path(folder) / "tree"
        # The source tree without what a build writes into it.
        shutil.copytree(source, tree, symlinks=True, ignore=shutil.ignore_patterns(
            "build", "obj-*", ".git", ".debhelper", "debhelper-build-stamp", "files",
            "*.substvars", "rpsls", "tmp"))
        # As the build in the tree would get them (dpkg-buildflags maps the tree's path).
        flags = {}
        for name in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
            flags[name] = shlex.split(subprocess.run(
                ["dpkg-buildflags", "--get", name], check=True, stdout=subprocess.PIPE,
                text=True, cwd=tree,
                env=dict(environment, DEB_BUILD_MAINT_OPTIONS="hardening=+all")).stdout)
        configured = subprocess.run(["debian/rules", "override_dh_auto_configure"], cwd=tree,
                                    env=environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
        if configured.returncode != 0:
            print("FAIL: debian/rules' configure failed:\n" + configured.stdout)
            return 1
        builds = sorted(tree.glob("obj-*"))
        if len(builds) != 1:
            print("FAIL: debian/rules' configure made %d build folders, not one" % len(builds))
            return 1
        if "-fno-stack-protector" not in flags["CXXFLAGS"]:
            print("FAIL: dpkg-buildflags did not take the packager's opt-out: %s" % flags)
            return 1
        return check_lines("Debian's build, with a packager's opt-out", builds[0],
                           flags["CXXFLAGS"] + flags["CPPFLAGS"], flags["LDFLAGS"])


def main():
    cmake, source = sys.argv[1], Path(sys.argv[2]).resolve()
    failed = check_plain(cmake, source) + check_debian(source)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
