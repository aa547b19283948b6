#!/usr/bin/env python3
"""Checks a Linux executable of the portable archives, read with readelf: an ELF executable for
MACHINE, a PIE with read-only relocations (GNU_RELRO) bound at start-up (BIND_NOW) and a stack
that is never executable (GNU_STACK without E), and, with --self-contained, one that needs no
dynamic loader. (hardening-check, which checks the .deb's
executable, misreads static PIEs.)

Usage: check_elf.py MACHINE [--self-contained] FILE
"""

import argparse
import re
import subprocess
import sys
import tempfile

# What readelf calls each machine that a package is built for.
ELF_MACHINES = {"x86_64": "Advanced Micro Devices X86-64", "aarch64": "AArch64"}


class ElfFailure(Exception):
    pass


def check_elf(game, name, machine, self_contained):
    """Checks the executable whose bytes are `game`, reporting it as `name`."""
    with tempfile.NamedTemporaryFile() as copy:
        copy.write(game)
        copy.flush()
        result = subprocess.run(["readelf", "--file-header", "--program-headers", "--dynamic",
                                 "--wide", copy.name], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, check=False)
    if result.returncode != 0:
        raise ElfFailure("readelf cannot read %s: %s" % (name, result.stderr.strip()))
    report = result.stdout
    field = lambda key: re.search(r"^\s*%s:\s+(.*)$" % key, report, re.M).group(1)
    if field("Machine") != ELF_MACHINES[machine]:
        raise ElfFailure("%s is for %s, not %s" % (name, field("Machine"), machine))
    if not field("Type").startswith("DYN "):
        raise ElfFailure("%s is not position independent: %s" % (name, field("Type")))
    segments = re.findall(r"^\s+([A-Z_]+)\s+0x", report, re.M)
    stack = re.search(r"^\s+GNU_STACK\s+(?:0x[0-9a-f]+\s+){5}([RWE ]+?)\s+0x", report, re.M)
    if not stack or "E" in stack.group(1):
        raise ElfFailure("%s may run code on its stack (GNU_STACK %s)"
                         % (name, stack.group(1) if stack else "missing"))
    if "GNU_RELRO" not in segments:
        raise ElfFailure("%s has no read-only relocations (GNU_RELRO)" % name)
    if not re.search(r"\((FLAGS)\)\s+.*\bBIND_NOW\b|\((FLAGS_1)\)\s+Flags:.*\bNOW\b", report):
        raise ElfFailure("%s does not bind its symbols at start-up (BIND_NOW)" % name)
    if ("INTERP" in segments) == self_contained:
        raise ElfFailure("%s is %s" % (name, "dynamically linked" if self_contained
                                       else "not linked against the system's libraries"))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("machine", choices=sorted(ELF_MACHINES))
    parser.add_argument("--self-contained", action="store_true")
    parser.add_argument("executable")
    arguments = parser.parse_args()
    with open(arguments.executable, "rb") as executable:
        game = executable.read()
    name = arguments.executable.rsplit("/", 1)[-1]
    try:
        check_elf(game, name, arguments.machine, arguments.self_contained)
    except ElfFailure as failure:
        print("FAIL %s" % failure)
        return 1
    print("ok %s: an ELF PIE for %s with GNU_RELRO, BIND_NOW and no executable stack, %s" % (
        name, arguments.machine,
        "self-contained" if arguments.self_contained else "dynamically linked"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
