#!/usr/bin/env python3
"""The build policy as a shipped build carries it: every compile line of the game's code
(rules/ and game/) holds each flag that cmake/build-policy.cmake promises that code, and the
game's link line each link flag, with no later word of the same setting undoing it (a later
-fno-stack-protector, -U_FORTIFY_SOURCE or -Wl,-z,lazy, say). The lists below are the promise,
written apart from the policy so that a flag taken out of it fails here.

This is where the flags that no binary shows are checked: the stack protector, the fortified C
library calls, the control-flow marks (which the linker drops where the C library's own objects
lack them), the zeroed locals and the optimisations kept from undefined behaviour. What the
binary does show is checked on the binary too: check_elf.py (PIE, RELRO, BIND_NOW, no executable
stack) and check_pe.py (DllCharacteristics, time stamp 0).

Usage: policy_flags_test.py BUILD_DIR SOURCE_DIR TARGET     (TARGET: x86_64, aarch64, windows)
"""

import json
import re
import shlex
import sys
from pathlib import Path

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wconversion", "-Wsign-conversion", "-Wshadow",
            "-Wformat", "-Wformat=2", "-Werror=format-security", "-Wtrampolines",
            "-Wbidi-chars=any"]
HARDENING = ["-fstack-protector-strong", "-fno-delete-null-pointer-checks",
             "-fno-strict-overflow", "-fno-strict-aliasing", "-ftrivial-auto-var-init=zero",
             "-D_FORTIFY_SOURCE=3"]
ELF_LINK = ["-Wl,-z,relro", "-Wl,-z,now", "-Wl,-z,noexecstack", "-Wl,--as-needed",
            "-Wl,--no-copy-dt-needed-entries", "-static-pie"]
COMPILE = {
    "x86_64": WARNINGS + HARDENING + ["-fstack-clash-protection", "-fcf-protection=full"],
    "aarch64": WARNINGS + HARDENING + ["-fstack-clash-protection",
                                       "-mbranch-protection=standard"],
    "windows": WARNINGS + HARDENING,
}
LINK = {
    "x86_64": ELF_LINK,
    "aarch64": ELF_LINK,
    "windows": ["-fstack-protector-strong", "-Wl,--dynamicbase", "-Wl,--high-entropy-va",
                "-Wl,--nxcompat", "-Wl,--no-insert-timestamp", "-s", "-static"],
}

# What a word sets: of the words of one setting, the last one holds.
SETTINGS = [
    (r"-[DU](\w+)(=.*)?", "macro {}"),
    (r"-f(no-)?stack-protector(-.*)?", "the stack protector"),
    (r"-W(no-)?error=(.+)", "-Werror={1}"),
    (r"-W(no-)?([a-z0-9-]+)(=.*)?", "-W{1}"),
    (r"-f(no-)?([a-z0-9-]+)(=.*)?", "-f{1}"),
    (r"-m(no-)?([a-z0-9-]+)(=.*)?", "-m{1}"),
    (r"-Wl,-z,(no)?(relro|execstack)", "-z {1}"),
    (r"-Wl,-z,(now|lazy)", "-z now"),
    (r"-Wl,--(no-|disable-|enable-)?(.+)", "--{1}"),
]


def setting(word):
    for pattern, name in SETTINGS:
        match = re.fullmatch(pattern, word)
        if match:
            return name.format(*match.groups())
    return word


def missing(words, promised):
    """The promised flags that the words lack, or that a later word of their setting undoes."""
    last = {}
    for word in words:
        last[setting(word)] = word
    return [flag for flag in promised
            if flag not in words or last[setting(flag)] not in promised]


def main():
    build, source, target = Path(sys.argv[1]), Path(sys.argv[2]).resolve(), sys.argv[3]
    database = build / "compile_commands.json"
    if not database.exists():
        print("FAIL: %s is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON" % database)
        return 1
    compiles = [(Path(c["file"]).relative_to(source), shlex.split(c["command"]))
                for c in json.loads(database.read_text())
                if Path(c["file"]).resolve().is_relative_to(source)
                and Path(c["file"]).resolve().relative_to(source).parts[0] in ("rules", "game")]
    link = build / "game/CMakeFiles/rpsls.dir/link.txt"
    lines = [(str(path), words, COMPILE[target] + ["-ffile-prefix-map=%s=." % source])
             for path, words in compiles]
    lines.append(("the game's link", shlex.split(link.read_text()), LINK[target]))
    if len(compiles) < 3:
        print("FAIL: found %d compile lines of the game's code, not rules/ and game/'s"
              % len(compiles))
        return 1
    failed = False
    for what, words, promised in lines:
        lacking = missing(words, promised)
        if lacking:
            print("FAIL: %s lacks %s" % (what, " ".join(lacking)))
            failed = True
    if failed:
        return 1
    print("ok: the %d compile lines of the game's code and its link line carry the policy's "
          "flags for %s" % (len(compiles), target))
    return 0


if __name__ == "__main__":
    sys.exit(main())
