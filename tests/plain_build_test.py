#!/usr/bin/env python3
"""A build configured without the presets, as a distribution configures it, carries the flags of
its environment alone: every compile line and every link line of a plain configure (`cmake -S
SOURCE -B BUILD`) holds CXXFLAGS, and every link line LDFLAGS too, as given, opt-outs included,
and nothing beside them but what CMake itself writes for any target: the include folders, the
language standard, the files, and the dependency files of the compiler and, from CMake 3.27 on,
of the linker (-Wl,--dependency-file= for g++, -Xlinker --dependency-file= for clang). Not even
PIE, which the toolchain's default decides there. The static libraries' archive lines hold no
flags at all. (CMake does not read CPPFLAGS; debhelper gives them inside CXXFLAGS.)

Usage: plain_build_test.py CMAKE SOURCE_DIR
"""

import json
import os
import shlex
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


def expected_flags(words):
    """The environment's flags that a line must hold, and the line's own flags."""
    tool = Path(words[0]).name
    if tool == "ranlib" or tool.endswith("-ranlib"):
        return [], without_cmake_own(words[1:])
    if tool == "ar" or tool.endswith("-ar"):
        return [], without_cmake_own(words[2:])  # words[1] is ar's operation, qc
    if "-c" in words:
        return shlex.split(COMPILE_FLAGS), without_cmake_own(words[1:])
    return shlex.split(COMPILE_FLAGS) + shlex.split(LINK_FLAGS), without_cmake_own(words[1:])


def main():
    cmake, source = sys.argv[1], Path(sys.argv[2]).resolve()
    environment = dict(os.environ, CXXFLAGS=COMPILE_FLAGS, LDFLAGS=LINK_FLAGS)
    with tempfile.TemporaryDirectory() as folder:
        build = Path(folder)
        configured = subprocess.run(
            [cmake, "-S", str(source), "-B", str(build), "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configured.returncode != 0:
            print("FAIL: the plain configure failed:\n" + configured.stdout)
            return 1
        lines = list(build_lines(build))
    failed = 0
    for origin, words in lines:
        expected, found = expected_flags(words)
        if found != expected:
            print("FAIL: %s: %s has %s, not the environment's %s alone"
                  % (origin, Path(words[0]).name, found, expected))
            failed += 1
    kinds = [expected_flags(words)[0] for _, words in lines]
    if not any(kind == shlex.split(COMPILE_FLAGS) for kind in kinds) or not any(
            kind == shlex.split(COMPILE_FLAGS) + shlex.split(LINK_FLAGS) for kind in kinds):
        print("FAIL: no compile line or no link line found in the plain build")
        failed += 1
    if failed:
        return 1
    print("ok: the %d compile, link and archive lines of a plain build hold the environment's "
          "flags alone" % len(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
