#!/usr/bin/env python3
"""A build configured without the presets, as a distribution configures it, carries the flags of
its environment alone: the compile line of the game's code and the link line of the game hold
CXXFLAGS and LDFLAGS as given, opt-outs included, and nothing beside them but what CMake itself
writes for any target (the include folder, the language standard, the dependency files of the
compiler and, from CMake 3.27 on, of the linker, and the files); not even PIE, which the
toolchain's default decides there. (CMake does not read CPPFLAGS; debhelper gives them inside
CXXFLAGS.)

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
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF"):
            skip = True
        elif not cmake_own(word):
            kept.append(word)
    return kept


def main():
    cmake, source = sys.argv[1], Path(sys.argv[2]).resolve()
    environment = dict(os.environ, CXXFLAGS=COMPILE_FLAGS, LDFLAGS=LINK_FLAGS)
    with tempfile.TemporaryDirectory() as build:
        configured = subprocess.run(
            [cmake, "-S", str(source), "-B", build, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configured.returncode != 0:
            print("FAIL: the plain configure failed:\n" + configured.stdout)
            return 1
        commands = json.loads((Path(build) / "compile_commands.json").read_text())
        series = [c["command"] for c in commands if c["file"].endswith("game/series.cpp")]
        link = (Path(build) / "game/CMakeFiles/rpsls.dir/link.txt").read_text()
    expected_compile = shlex.split(COMPILE_FLAGS)
    compile_words = without_cmake_own(shlex.split(series[0])[1:])
    link_words = without_cmake_own(shlex.split(link)[1:])
    failed = False
    if compile_words != expected_compile:
        print("FAIL: game/series.cpp compiles with %s, not the environment's %s alone"
              % (compile_words, expected_compile))
        failed = True
    if link_words != expected_compile + shlex.split(LINK_FLAGS):
        print("FAIL: the game links with %s, not the environment's %s alone"
              % (link_words, expected_compile + shlex.split(LINK_FLAGS)))
        failed = True
    if failed:
        return 1
    print("ok: a plain configure compiles and links the game with the environment's flags alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
