#!/usr/bin/env python3
"""The build policy as a shipped build carries it: every object that the game's executable is
linked from holds each compile flag that cmake/build-policy.cmake promises the shipped code,
and the link line each link flag, with no later word of the same setting undoing it (a later
-fno-stack-protector, -U_FORTIFY_SOURCE or -Wl,-z,lazy, say). The lists below are the promise,
written apart from the policy so that a flag taken out of it fails here.

What is checked is what is linked, whatever folder or target it comes from: the link line's
objects and every member of its archives (ar), each matched by its bytes to the compile line
of compile_commands.json that wrote it. An object that no compile line wrote fails, unless it
holds no code (objdump: no section flagged CODE), as a Windows resource object does. Libraries
that the link names with -l are the system's, and are named, not checked.

This is where the flags that no binary shows are checked: the stack protector, the fortified C
library calls, the control-flow marks (which the linker drops where the C library's own objects
lack them), the zeroed locals and the optimisations kept from undefined behaviour. What the
binary does show is checked on the binary too: check_elf.py (PIE, RELRO, BIND_NOW, no executable
stack) and check_pe.py (DllCharacteristics, time stamp 0).

Usage: policy_flags_test.py BUILD_DIR SOURCE_DIR TARGET AR OBJDUMP
       (TARGET: x86_64, aarch64, windows; AR and OBJDUMP: the toolchain's, as CMake found them)
"""

import collections
import hashlib
import json
import re
import shlex
import subprocess
import sys
import tempfile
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
INPUT = re.compile(r"[^-].*\.(o|obj|res|a|lib)")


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


def words_of(line, directory):
    """A command line's words, with each @FILE (a response file) replaced by its words."""
    words = []
    for word in shlex.split(line):
        if word.startswith("@"):
            words += words_of((directory / word[1:]).read_text(), directory)
        else:
            words.append(word)
    return words


def digest(data):
    return hashlib.sha256(data).hexdigest()


def compiled_objects(build):
    """Each object that a compile line of compile_commands.json wrote, by the digest of its bytes:
    the source it was compiled from and the line's words."""
    objects = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        directory = Path(entry["directory"])
        words = words_of(entry["command"], directory)
        output = directory / words[words.index("-o") + 1]
        if output.exists():
            objects[digest(output.read_bytes())] = (Path(entry["file"]), words)
    return objects


def members(ar, archive):
    """Each member of an archive, by name (with its place among members of the same name) and
    bytes."""
    names = subprocess.run([ar, "t", archive], check=True, capture_output=True,
                           text=True).stdout.split()
    seen = collections.Counter()
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            seen[name] += 1
            subprocess.run([ar, "xN", str(seen[name]), archive.resolve(), name], cwd=scratch,
                           check=True)
            member = Path(scratch) / name
            label = name if seen[name] == 1 else "%s (the %d. of that name)" % (name, seen[name])
            yield label, member.read_bytes()
            member.unlink()


def holds_code(objdump, data):
    with tempfile.NamedTemporaryFile(suffix=".o") as copy:
        copy.write(data)
        copy.flush()
        headers = subprocess.run([objdump, "-h", copy.name], check=True, capture_output=True,
                                 text=True).stdout
    return re.search(r"\bCODE\b", headers) is not None


def main():
    if len(sys.argv) != 6:
        print(__doc__.rsplit("\n\n", 1)[1])
        return 2
    build, source = Path(sys.argv[1]), Path(sys.argv[2]).resolve()
    target, ar, objdump = sys.argv[3:]
    if not (build / "compile_commands.json").exists():
        print("FAIL: %s is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON"
              % (build / "compile_commands.json"))
        return 1
    game = build / "game"
    link_lines = [words_of(line, game)
                  for line in (game / "CMakeFiles/rpsls.dir/link.txt").read_text().splitlines()]
    link_lines = [words for words in link_lines if "-o" in words]
    if len(link_lines) != 1:
        print("FAIL: game/CMakeFiles/rpsls.dir/link.txt holds %d link lines, not one"
              % len(link_lines))
        return 1
    link = link_lines[0]
    output = link[link.index("-o") + 1]
    inputs = [word for word in link if INPUT.fullmatch(word) and word != output]
    system = [word for word in link if word.startswith("-l")]

    compiled = compiled_objects(build)
    promised = COMPILE[target] + ["-ffile-prefix-map=%s=." % source]
    failures = []
    checked = []
    data_only = []
    for name in inputs:
        path = game / name
        if path.suffix in (".a", ".lib"):
            linked = [("%s's member %s" % (name, member), data)
                      for member, data in members(ar, path)]
        else:
            linked = [(name, path.read_bytes())]
        for what, data in linked:
            if digest(data) not in compiled:
                if holds_code(objdump, data):
                    failures.append("%s, which the game's link takes, was written by no compile "
                                    "line of compile_commands.json, so nothing shows its flags"
                                    % what)
                else:
                    data_only.append(what)
                continue
            file, words = compiled[digest(data)]
            file = file.relative_to(source) if file.is_relative_to(source) else file
            lacking = missing(words, promised)
            if lacking:
                failures.append("%s, compiled from %s, lacks %s" % (what, file, " ".join(lacking)))
            checked.append(str(file))
    lacking = missing(link, LINK[target])
    if lacking:
        failures.append("the game's link line lacks %s" % " ".join(lacking))
    if not checked:
        failures.append("the game's link takes no object that a compile line wrote")
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("ok: the game's link line, and the %d objects that it takes, each from its compile "
          "line (%s), carry the policy's flags for %s"
          % (len(checked), ", ".join(checked), target))
    if data_only:
        print("    objects without code, whose flags do not matter: %s" % ", ".join(data_only))
    if system:
        print("    the system's libraries, not checked: %s" % " ".join(system))
    return 0


if __name__ == "__main__":
    sys.exit(main())
