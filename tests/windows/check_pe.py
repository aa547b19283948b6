#!/usr/bin/env python3
"""Checks a built Windows executable from its own bytes.

Usage: check_pe.py FILE.exe

It must be PE32+ for x86-64 and the console subsystem, relocatable at a high-entropy random base
(DYNAMIC_BASE and HIGH_ENTROPY_VA, with its base relocations) and marked for DEP (NX_COMPAT);
its resources must be exactly one application manifest (RT_MANIFEST, id 1) asking for level
"asInvoker" and declaring support up to Windows 10 and 11; and it must import no C++, GCC or
thread runtime DLL, so that it runs with nothing beside it.
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
RT_MANIFEST = 24
DLL_CHARACTERISTICS = {"HIGH_ENTROPY_VA": 0x20, "DYNAMIC_BASE": 0x40, "NX_COMPAT": 0x100}
BASE_RELOCATION_DIRECTORY = 5
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RUNTIME_DLLS = ("libstdc++", "libgcc", "libwinpthread")


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe_offset + 4
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        (self.magic,) = struct.unpack_from("<H", data, optional)
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
        (directories,) = struct.unpack_from("<I", data, optional + 108)
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * index)
                            for index in range(directories)]
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, table + 40 * index)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for address, size, raw_offset in self.sections:
            if address <= rva < address + size:
                return raw_offset + rva - address
        raise ValueError("address %#x is in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def resources(self):
        """Every resource as (type id, name id, language id, bytes)."""
        rva, size = self.directory(2)
        if size == 0:
            return []
        base = self.offset(rva)

        def entries(table):
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for index in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * index)
                yield (None if name & 0x80000000 else name), target

        found = []
        for type_id, type_target in entries(0):
            for name_id, name_target in entries(type_target & 0x7FFFFFFF):
                for language, data_entry in entries(name_target & 0x7FFFFFFF):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + data_entry)
                    start = self.offset(data_rva)
                    found.append((type_id, name_id, language, self.data[start:start + data_size]))
        return found

    def imported_dlls(self):
        rva, size = self.directory(1)
        dlls = []
        at = self.offset(rva) if size else None
        while at is not None:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                break
            dlls.append(self.c_string(descriptor[3]))
            at += 20
        return dlls


def problems(image):
    if image.machine != IMAGE_FILE_MACHINE_AMD64:
        yield "machine %#x is not x86-64" % image.machine
    if image.magic != PE32_PLUS:
        yield "optional header magic %#x is not PE32+" % image.magic
    if image.subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI:
        yield "subsystem %d is not the console" % image.subsystem
    for name, flag in DLL_CHARACTERISTICS.items():
        if not image.dll_characteristics & flag:
            yield "DllCharacteristics %#x lack %s" % (image.dll_characteristics, name)
    if image.directory(BASE_RELOCATION_DIRECTORY)[1] == 0:
        yield "no base relocations, so the image cannot move to a random base"
    resources = image.resources()
    if [(kind, name) for kind, name, _, _ in resources] != [(RT_MANIFEST, 1)]:
        yield "resources are %r, not one manifest with id 1" % [r[:3] for r in resources]
    else:
        manifest = ElementTree.fromstring(resources[0][3])
        levels = [element.get("level") for element in manifest.iter()
                  if element.tag.endswith("requestedExecutionLevel")]
        if levels != ["asInvoker"]:
            yield "requested execution levels are %r" % levels
        systems = [element.get("Id") for element in manifest.iter()
                   if element.tag.endswith("supportedOS")]
        if WINDOWS_10_AND_11 not in systems:
            yield "the manifest does not declare Windows 10 and 11 among %r" % systems
    for dll in image.imported_dlls():
        if dll.lower().startswith(RUNTIME_DLLS):
            yield "imports the runtime DLL %s" % dll


def main():
    with open(sys.argv[1], "rb") as executable:
        image = Image(executable.read())
    found = list(problems(image))
    for problem in found:
        print("FAIL %s: %s" % (sys.argv[1], problem))
    if not found:
        print("ok: PE32+ x86-64 console executable, DllCharacteristics %#x, one asInvoker "
              "manifest, imports %s" % (image.dll_characteristics,
                                        ", ".join(image.imported_dlls())))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
