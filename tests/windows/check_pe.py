#!/usr/bin/env python3
"""Checks a built Windows executable, read with binutils' `objdump -p` and with pefile.

Usage: check_pe.py [--objdump OBJDUMP] FILE.exe

It must be PE32+ for x86-64 and the console subsystem, relocatable at a high-entropy random base
(DYNAMIC_BASE and HIGH_ENTROPY_VA, with its base relocations) and marked for DEP (NX_COMPAT);
its resources must be exactly one application manifest (RT_MANIFEST, id 1) asking for level
"asInvoker" and declaring support up to Windows 10 and 11; and it must import no C++, GCC or
thread runtime DLL, so that it runs with nothing beside it. objdump shows the headers, the
resource tree and the imports; pefile gives the manifest's text, which objdump does not.
"""

import argparse
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
DLL_CHARACTERISTICS = ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RUNTIME_DLLS = ("libstdc++", "libgcc", "libwinpthread")


def headers(objdump, path):
    """What `objdump -p` tells of the executable, as the values that are checked."""
    text = subprocess.run([objdump, "-p", path], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    field = lambda name: re.search(r"^%s\s+(.*)$" % re.escape(name), text, re.M).group(1)
    flags = re.search(r"^DllCharacteristics\s+\w+\n((?:\t+\w+\n)*)", text, re.M).group(1).split()
    relocations = re.search(r"^Entry 5 \w+ (\w+) Base Relocation Directory", text, re.M)
    _, _, resources = text.partition("The .rsrc Resource Directory section:")
    # The resource tree lists type, name and language entries, each indented one step more.
    tree = re.findall(r"^\w+ ( +)Entry: (.*?), Value", resources, re.M)
    resource_entries = [[entry for indent, entry in tree if len(indent) == depth]
                        for depth in (2, 4)]
    return {
        "format": re.search(r"file format (\S+)", text).group(1),
        "magic": field("Magic"),
        "subsystem": field("Subsystem"),
        "flags": flags,
        "relocation bytes": int(relocations.group(1), 16) if relocations else 0,
        "resources": resource_entries,
        "dlls": re.findall(r"^\tDLL Name: (\S+)$", text, re.M),
    }


def manifest(path):
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    resources = getattr(image, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id == RT_MANIFEST:
            data = kind.directory.entries[0].directory.entries[0].data.struct
            return image.get_data(data.OffsetToData, data.Size)
    return None


def problems(found, manifest_text):
    if found["format"] != "pei-x86-64":
        yield "file format %s is not pei-x86-64" % found["format"]
    if "PE32+" not in found["magic"]:
        yield "optional header magic %s is not PE32+" % found["magic"]
    if "Windows CUI" not in found["subsystem"]:
        yield "subsystem %s is not the console" % found["subsystem"]
    for flag in DLL_CHARACTERISTICS:
        if flag not in found["flags"]:
            yield "DllCharacteristics %s lack %s" % (found["flags"], flag)
    if found["relocation bytes"] == 0:
        yield "no base relocations, so the image cannot move to a random base"
    if found["resources"] != [["ID: %#08x" % RT_MANIFEST], ["ID: %#08x" % 1]]:
        yield "resources are %r, not one manifest with id 1" % found["resources"]
    elif manifest_text is not None:
        document = ElementTree.fromstring(manifest_text)
        levels = [element.get("level") for element in document.iter()
                  if element.tag.endswith("requestedExecutionLevel")]
        if levels != ["asInvoker"]:
            yield "requested execution levels are %r" % levels
        systems = [element.get("Id") for element in document.iter()
                   if element.tag.endswith("supportedOS")]
        if WINDOWS_10_AND_11 not in systems:
            yield "the manifest does not declare Windows 10 and 11 among %r" % systems
    for dll in found["dlls"]:
        if dll.lower().startswith(RUNTIME_DLLS):
            yield "imports the runtime DLL %s" % dll


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("executable")
    arguments = parser.parse_args()
    found = headers(arguments.objdump, arguments.executable)
    failures = list(problems(found, manifest(arguments.executable)))
    for problem in failures:
        print("FAIL %s: %s" % (arguments.executable, problem))
    if not failures:
        print("ok: PE32+ x86-64 console executable, %s, one asInvoker manifest, imports %s"
              % (" ".join(found["flags"]), ", ".join(found["dlls"])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
