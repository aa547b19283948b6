#!/usr/bin/env python3
"""Checks a built Windows executable, read with pefile.

Usage: check_pe.py FILE.exe

It must be PE32+ for x86-64 and the console subsystem, relocatable at a high-entropy random base
(DYNAMIC_BASE and HIGH_ENTROPY_VA, with its base relocations) and marked for DEP (NX_COMPAT),
with no time of its making in it (every time stamp of its headers and directories 0);
its resources must be exactly one application manifest (RT_MANIFEST, id 1) asking for level
"asInvoker" and declaring support up to Windows 10 and 11; and it must import no C++, GCC or
thread runtime DLL, so that it runs with nothing beside it.
"""

import argparse
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
DLL_CHARACTERISTICS = ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RUNTIME_DLLS = ("libstdc++", "libgcc", "libwinpthread")


def read(path):
    """What the executable holds, as the values that are checked."""
    image = pefile.PE(path)
    characteristics = image.OPTIONAL_HEADER.DllCharacteristics
    relocations = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    resources = getattr(image, "DIRECTORY_ENTRY_RESOURCE", None)
    kinds = resources.entries if resources else []
    manifest = None
    if [kind.id for kind in kinds] == [RT_MANIFEST]:
        names = kinds[0].directory.entries
        data = names[0].directory.entries[0].data.struct
        manifest = ([name.id for name in names], image.get_data(data.OffsetToData, data.Size))
    stamped = [("the file header", image.FILE_HEADER.TimeDateStamp)]
    if resources:
        stamped.append(("the resource directory", resources.struct.TimeDateStamp))
    if hasattr(image, "DIRECTORY_ENTRY_EXPORT"):
        stamped.append(("the export directory", image.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp))
    for entry in getattr(image, "DIRECTORY_ENTRY_DEBUG", []):
        stamped.append(("a debug directory entry", entry.struct.TimeDateStamp))
    return {
        "machine": pefile.MACHINE_TYPE.get(image.FILE_HEADER.Machine),
        "time stamps": stamped,
        "magic": image.OPTIONAL_HEADER.Magic,
        "subsystem": pefile.SUBSYSTEM_TYPE.get(image.OPTIONAL_HEADER.Subsystem),
        "flags": [flag for flag in DLL_CHARACTERISTICS
                  if characteristics & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_"
                                                                   + flag]],
        "relocation bytes": relocations.Size,
        "resource kinds": [kind.id for kind in kinds],
        "manifest": manifest,
        "dlls": [entry.dll.decode("ascii") for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT",
                                                                 [])],
    }


def problems(found):
    if found["machine"] != "IMAGE_FILE_MACHINE_AMD64":
        yield "machine %s is not x86-64" % found["machine"]
    if found["magic"] != pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
        yield "optional header magic %#x is not PE32+" % found["magic"]
    if found["subsystem"] != "IMAGE_SUBSYSTEM_WINDOWS_CUI":
        yield "subsystem %s is not the console" % found["subsystem"]
    for flag in DLL_CHARACTERISTICS:
        if flag not in found["flags"]:
            yield "DllCharacteristics %s lack %s" % (found["flags"], flag)
    for where, stamp in found["time stamps"]:
        if stamp != 0:
            yield "%s carries the time stamp %d, not 0" % (where, stamp)
    if found["relocation bytes"] == 0:
        yield "no base relocations, so the image cannot move to a random base"
    if found["manifest"] is None or found["manifest"][0] != [1]:
        yield "resources are %r, not one manifest with id 1" % found["resource kinds"]
    else:
        document = ElementTree.fromstring(found["manifest"][1])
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
    parser.add_argument("executable")
    arguments = parser.parse_args()
    found = read(arguments.executable)
    failures = list(problems(found))
    for problem in failures:
        print("FAIL %s: %s" % (arguments.executable, problem))
    if not failures:
        print("ok: PE32+ x86-64 console executable, %s, one asInvoker manifest, imports %s"
              % (" ".join(found["flags"]), ", ".join(found["dlls"])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
