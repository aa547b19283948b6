#!/usr/bin/env python3
"""Checks the names of packages and what each holds.

Usage: check_packages.py --version VERSION [--self-contained] PACKAGE...
       check_packages.py --version VERSION [--self-contained] --cpack CPACK BUILD_DIR

The second form first makes the packages of a configured and built tree with CPack.

- rpsls-VERSION-linux-ARCH.tar.gz (x86_64 or aarch64): one top-level folder of that name with
  bin/rpsls (an ELF executable for ARCH, a PIE with GNU_RELRO and BIND_NOW, that needs no
  dynamic loader with --self-contained),
  the player's README, the changelog and rpsls(6).
- rpsls_VERSION_ARCH.deb (amd64 or arm64): section games, an extended description, Depends,
  /usr/games/rpsls for ARCH linked against the system's libraries, the same documents in
  /usr/share; lintian reports nothing but the missing copyright file and hardening-check
  passes the game, where those tools are installed.
- rpsls-VERSION-windows-x86_64.zip: one top-level folder of that name with bin/rpsls.exe and
  README.txt.
- rpsls-VERSION.tar.gz: the source release, one folder rpsls-VERSION/ with the build files,
  debian/ and the commit's time in cmake/source-date-epoch, and nothing of build/ or .git.
Every archive lists its members sorted by path, all owned by root (0/0) and all with one time.
The documents are the player's: no build notes.
"""

import argparse
import gzip
import io
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from pathlib import Path

ELF = b"\x7fELF"
PE = b"MZ"
ET_DYN = 3
PT_DYNAMIC, PT_INTERP, PT_GNU_RELRO = 2, 3, 0x6474E552
DT_FLAGS, DT_FLAGS_1, DF_BIND_NOW, DF_1_NOW = 30, 0x6FFFFFFB, 0x8, 0x1
ELF_MACHINES = {"x86_64": 62, "aarch64": 183}
DEBIAN_ARCHITECTURES = {"amd64": "x86_64", "arm64": "aarch64"}
BUILD_NOTES = (b"cmake", b"preset", b"CMakeLists")
# The project has no licence yet, so it ships no copyright file.
LINTIAN_ALLOWED = "no-copyright-file"


class Failure(Exception):
    pass


def program_headers(elf):
    """(type, offset, size in the file) of each program header."""
    (phoff,) = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    for index in range(phnum):
        kind, _, offset, _, _, size = struct.unpack_from("<IIQQQQ", elf, phoff + index * phentsize)
        yield kind, offset, size


def bound_at_start(elf):
    """True when the dynamic section asks for every relocation at start-up (BIND_NOW)."""
    for kind, offset, size in program_headers(elf):
        if kind == PT_DYNAMIC:
            for at in range(offset, offset + size, 16):
                tag, value = struct.unpack_from("<qQ", elf, at)
                if (tag == DT_FLAGS and value & DF_BIND_NOW) or (tag == DT_FLAGS_1 and
                                                                  value & DF_1_NOW):
                    return True
    return False


def check_elf(game, name, machine, self_contained):
    """An ELF executable for `machine`: a PIE with read-only relocations bound at start-up,
    and with or without a dynamic loader as asked."""
    if not game.startswith(ELF):
        raise Failure("%s is no ELF executable" % name)
    file_type, found = struct.unpack_from("<HH", game, 0x10)
    if found != ELF_MACHINES[machine]:
        raise Failure("%s is for ELF machine %d, not %s" % (name, found, machine))
    if file_type != ET_DYN:
        raise Failure("%s is not position independent" % name)
    if not any(kind == PT_GNU_RELRO for kind, _, _ in program_headers(game)):
        raise Failure("%s has no read-only relocations (GNU_RELRO)" % name)
    if not bound_at_start(game):
        raise Failure("%s does not bind its symbols at start-up (BIND_NOW)" % name)
    needs_loader = any(kind == PT_INTERP for kind, _, _ in program_headers(game))
    if needs_loader == self_contained:
        raise Failure("%s is %s" % (name, "dynamically linked" if self_contained
                                    else "not linked against the system's libraries"))


def check_members_reproducible(names, owners, times):
    """Members sorted by path (folder by folder), owned by root, all at one time."""
    paths = [relative(name).split("/") for name in names]
    if paths != sorted(paths):
        raise Failure("members are not sorted by path: %s" % paths)
    if set(owners) - {(0, 0)}:
        raise Failure("members not owned by root (0/0): %s" % sorted(set(owners)))
    if len(set(times)) != 1:
        raise Failure("members with %d different times" % len(set(times)))


def relative(name):
    """A member's path without a leading "./" or a trailing "/"."""
    return name.removeprefix("./").rstrip("/")


def under_root(names, root):
    """Paths below the one top-level folder `root`, mapped to their member names."""
    roots = {relative(name).split("/", 1)[0] for name in names}
    if roots != {root}:
        raise Failure("expected the one top-level folder %s, found %s" % (root, sorted(roots)))
    return {relative(name).split("/", 1)[1]: name for name in names if "/" in relative(name)}


def check_readme(readme):
    if b"Rock, Paper, Scissors" not in readme:
        raise Failure("the README is not the game's")
    if any(note in readme for note in BUILD_NOTES):
        raise Failure("the README holds build notes, not a player's guide")


def check_documents(read, doc_dir, man_dir, version):
    check_readme(read(doc_dir + "/README"))
    changelog = gzip.decompress(read(doc_dir + "/changelog.gz")).decode("utf-8")
    if not changelog.startswith("rpsls (%s) " % version):
        raise Failure("the changelog does not start with version %s: %r" % (version, changelog[:40]))
    page = gzip.decompress(read(man_dir + "/man6/rpsls.6.gz")).decode("ascii")
    for needed in (".TH RPSLS 6", '"rpsls %s"' % version, ".SH EXIT STATUS",
                   "Enter your choice (1-5)", ".SH SEE ALSO"):
        if needed not in page:
            raise Failure("the man page lacks %r" % needed)


def check_tree(archive, names, executable, machine, self_contained, version):
    """`names` maps paths in the package to the members of the tar `archive`."""
    read = lambda path: archive.extractfile(names[path]).read()
    doc_dir, man_dir = "share/doc/rpsls", "share/man"
    wanted = {executable, doc_dir + "/README", doc_dir + "/changelog.gz",
              man_dir + "/man6/rpsls.6.gz"}
    files = {path for path, name in names.items() if archive.getmember(name).isfile()}
    if files != wanted:
        raise Failure("files %s, expected %s" % (sorted(files), sorted(wanted)))
    if archive.getmember(names[executable]).mode & 0o777 != 0o755:
        raise Failure("%s is not rwxr-xr-x" % executable)
    game = read(executable)
    check_elf(game, executable, machine, self_contained)
    check_documents(read, doc_dir, man_dir, version)
    return game


def check_tar_members(archive):
    members = archive.getmembers()
    check_members_reproducible([m.name for m in members], [(m.uid, m.gid) for m in members],
                               [m.mtime for m in members])


def check_linux_tgz(path, version, machine, self_contained):
    with tarfile.open(path) as archive:
        check_tar_members(archive)
        names = under_root(archive.getnames(), "rpsls-%s-linux-%s" % (version, machine))
        check_tree(archive, names, "bin/rpsls", machine, self_contained, version)


def check_source(path, version, *_):
    with tarfile.open(path) as archive:
        check_tar_members(archive)
        names = under_root(archive.getnames(), "rpsls-%s" % version)
        for needed in ("CMakeLists.txt", "CMakePresets.json", "debian/control", "debian/rules",
                       "debian/changelog", "game/main.cpp", "tests/CMakeLists.txt"):
            if needed not in names:
                raise Failure("the source release lacks %s" % needed)
        if any(re.match(r"(build|\.git)(/|$)", name) for name in names):
            raise Failure("the source release holds build/ or .git")
        epoch = archive.extractfile(names["cmake/source-date-epoch"]).read()
        if not re.fullmatch(rb"[0-9]+\n", epoch):
            raise Failure("cmake/source-date-epoch holds no time: %r" % epoch)


def ar_members(data):
    if not data.startswith(b"!<arch>\n"):
        raise Failure("not an ar archive")
    at, members = 8, {}
    while at + 60 <= len(data):
        header = data[at:at + 60]
        name = header[:16].decode("ascii").strip().rstrip("/")
        size = int(header[48:58].decode("ascii"))
        members[name] = data[at + 60:at + 60 + size]
        at += 60 + size + (size % 2)
    return members


def run_tool(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("$ %s\n%s" % (" ".join(command[:1] + [Path(c).name for c in command[1:]]),
                        result.stdout.rstrip()))
    return result.returncode


def check_deb(path, version, machine, _):
    architecture = {value: key for key, value in DEBIAN_ARCHITECTURES.items()}[machine]
    members = ar_members(path.read_bytes())
    if members.get("debian-binary") != b"2.0\n":
        raise Failure("no debian-binary 2.0 member")
    control = next(v for k, v in members.items() if k.startswith("control.tar"))
    with tarfile.open(fileobj=io.BytesIO(control)) as archive:
        fields = archive.extractfile("./control").read().decode("utf-8")
    for needed in ("Package: rpsls\n", "Version: %s\n" % version, "Section: games\n",
                   "Architecture: %s\n" % architecture, "Depends: libc6"):
        if needed not in fields:
            raise Failure("the control file lacks %r:\n%s" % (needed, fields))
    description = fields[fields.index("Description:"):].splitlines()
    if len(description) < 3 or not all(line.startswith(" ") for line in description[1:3]):
        raise Failure("no extended description:\n%s" % fields)
    data = next(v for k, v in members.items() if k.startswith("data.tar"))
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        check_tar_members(archive)
        names = {name[len("./usr/"):]: name for name in archive.getnames()
                 if name.startswith("./usr/")}
        if len(names) + 2 != len(archive.getnames()):
            raise Failure("files outside /usr: %s" % archive.getnames())
        game = check_tree(archive, names, "games/rpsls", machine, False, version)
    if shutil.which("lintian"):
        if run_tool(["lintian", "--fail-on", "error,warning", "--suppress-tags", LINTIAN_ALLOWED,
                     str(path)]) != 0:
            raise Failure("lintian found errors or warnings")
    if shutil.which("hardening-check"):
        with tempfile.TemporaryDirectory() as folder:
            executable = Path(folder) / "rpsls"
            executable.write_bytes(game)
            # Debian 12's C start files carry no control-flow marking, so no executable has it.
            if run_tool(["hardening-check", "--nocfprotection", str(executable)]) != 0:
                raise Failure("hardening-check failed")


def check_zip(path, version, *_):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        if any(info.extra for info in infos):
            raise Failure("members carry extra fields (owners, more times)")
        check_members_reproducible([i.filename for i in infos], [(0, 0)] * len(infos),
                                   [i.date_time for i in infos])
        names = under_root(archive.namelist(), "rpsls-%s-windows-x86_64" % version)
        files = {path for path, name in names.items() if not archive.getinfo(name).is_dir()}
        if files != {"bin/rpsls.exe", "README.txt"}:
            raise Failure("files %s" % sorted(files))
        if not archive.read(names["bin/rpsls.exe"]).startswith(PE):
            raise Failure("bin/rpsls.exe is no Windows executable")
        check_readme(archive.read(names["README.txt"]))


def check_for(name, version):
    """The check of a package by its name, with the machine that its name gives."""
    for machine in ELF_MACHINES:
        if name == "rpsls-%s-linux-%s.tar.gz" % (version, machine):
            return check_linux_tgz, machine
    for architecture, machine in DEBIAN_ARCHITECTURES.items():
        if name == "rpsls_%s_%s.deb" % (version, architecture):
            return check_deb, machine
    if name == "rpsls-%s-windows-x86_64.zip" % version:
        return check_zip, "x86_64"
    if name == "rpsls-%s.tar.gz" % version:
        return check_source, None
    raise Failure("unexpected package name")


def check_packages(packages, version, self_contained):
    if not packages:
        print("FAIL: no package")
        return 1
    for package in packages:
        try:
            check, machine = check_for(package.name, version)
            check(package, version, machine, self_contained)
        except (Failure, KeyError, StopIteration, tarfile.TarError,
                zipfile.BadZipFile) as failure:
            print("FAIL %s: %r" % (package.name, failure))
            return 1
        print("ok %s (%d bytes)" % (package.name, package.stat().st_size))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--version", required=True)
    parser.add_argument("--self-contained", action="store_true")
    parser.add_argument("--cpack", metavar="CPACK")
    parser.add_argument("paths", nargs="+", type=Path)
    arguments = parser.parse_args()
    if not arguments.cpack:
        return check_packages(arguments.paths, arguments.version, arguments.self_contained)
    build_dir = arguments.paths[0].resolve()
    with tempfile.TemporaryDirectory() as output:
        made = subprocess.run([arguments.cpack, "--config", str(build_dir / "CPackConfig.cmake"),
                               "-D", "CPACK_RPSLS_PACKAGE_DIRECTORY=" + output], cwd=build_dir,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            print("FAIL: cpack could not make the packages:\n%s" % made.stdout)
            return 1
        packages = sorted(path for path in Path(output).iterdir() if path.is_file())
        return check_packages(packages, arguments.version, arguments.self_contained)


if __name__ == "__main__":
    sys.exit(main())
