#!/usr/bin/env python3
"""Makes the packages of a configured and built tree with CPack and checks what each holds.

Usage: check_packages.py CPACK BUILD_DIR VERSION [--self-contained]

- rpsls-VERSION-linux-x86_64.tar.gz: one top-level folder of that name with bin/rpsls (an ELF
  executable that needs no dynamic loader with --self-contained, which the build asks for when
  it links the runtimes in), the player's README, the changelog and rpsls(6).
- rpsls_VERSION_amd64.deb: section games, an extended description, /usr/games/rpsls linked
  against the system's libraries, the same documents in /usr/share; lintian reports nothing but
  the missing copyright file and hardening-check passes the game, where those tools are
  installed.
- rpsls-VERSION-windows-x86_64.zip: one top-level folder of that name with bin/rpsls.exe and
  README.txt.
The documents are the player's: no build notes.
"""

import gzip
import io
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
PT_INTERP = 3
BUILD_NOTES = (b"cmake", b"preset", b"CMakeLists")
# The project has no licence yet, so it ships no copyright file.
LINTIAN_ALLOWED = "no-copyright-file"


class Failure(Exception):
    pass


def needs_loader(elf):
    """True for an ELF executable with a program interpreter (a dynamic loader)."""
    (phoff,) = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    return any(struct.unpack_from("<I", elf, phoff + index * phentsize)[0] == PT_INTERP
               for index in range(phnum))


def under_root(names, root):
    """Paths below the one top-level folder `root`, mapped to their member names."""
    roots = {name.strip("/").split("/", 1)[0] for name in names}
    if roots != {root}:
        raise Failure("expected the one top-level folder %s, found %s" % (root, sorted(roots)))
    return {name.split("/", 1)[1]: name for name in names if "/" in name.strip("/")}


def check_readme(readme):
    if b"Rock, Paper, Scissors" not in readme:
        raise Failure("the README is not the game's")
    if any(note in readme for note in BUILD_NOTES):
        raise Failure("the README holds build notes, not a player's guide")


def check_documents(read, doc_dir, man_dir):
    check_readme(read(doc_dir + "/README"))
    changelog = gzip.decompress(read(doc_dir + "/changelog.gz")).decode("utf-8")
    if not changelog.startswith("rpsls ("):
        raise Failure("the changelog is not in Debian's format: %r" % changelog[:40])
    page = gzip.decompress(read(man_dir + "/man6/rpsls.6.gz")).decode("ascii")
    for needed in (".TH RPSLS 6", ".SH EXIT STATUS", "Enter your choice (1-5)", ".SH SEE ALSO"):
        if needed not in page:
            raise Failure("the man page lacks %r" % needed)


def check_tree(read, members, executable, doc_dir, man_dir, self_contained):
    """`members` maps paths in the package to tar members; `read` gives a path's bytes."""
    wanted = {executable, doc_dir + "/README", doc_dir + "/changelog.gz",
              man_dir + "/man6/rpsls.6.gz"}
    files = {path for path, member in members.items() if member.isfile()}
    if files != wanted:
        raise Failure("files %s, expected %s" % (sorted(files), sorted(wanted)))
    if not members[executable].mode & 0o111:
        raise Failure("%s is not executable" % executable)
    game = read(executable)
    if not game.startswith(ELF):
        raise Failure("%s is no ELF executable" % executable)
    if needs_loader(game) == self_contained:
        raise Failure("%s is %s" % (executable, "dynamically linked" if self_contained
                                    else "not linked against the system's libraries"))
    check_documents(read, doc_dir, man_dir)
    return game


def check_tgz(path, version, self_contained):
    root = "rpsls-%s-linux-x86_64" % version
    with tarfile.open(path) as archive:
        names = under_root(archive.getnames(), root)
        members = {path: archive.getmember(name) for path, name in names.items()}
        check_tree(lambda p: archive.extractfile(names[p]).read(), members, "bin/rpsls",
                   "share/doc/rpsls", "share/man", self_contained)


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


def check_deb(path, version, _):
    members = ar_members(path.read_bytes())
    if members.get("debian-binary") != b"2.0\n":
        raise Failure("no debian-binary 2.0 member")
    control = next(v for k, v in members.items() if k.startswith("control.tar"))
    with tarfile.open(fileobj=io.BytesIO(control)) as archive:
        fields = archive.extractfile("./control").read().decode("utf-8")
    for needed in ("Package: rpsls\n", "Version: %s\n" % version, "Section: games\n",
                   "Architecture: amd64\n", "Depends: "):
        if needed not in fields:
            raise Failure("the control file lacks %r:\n%s" % (needed, fields))
    description = fields[fields.index("Description:"):].splitlines()
    if len(description) < 3 or not all(line.startswith(" ") for line in description[1:3]):
        raise Failure("no extended description:\n%s" % fields)
    data = next(v for k, v in members.items() if k.startswith("data.tar"))
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        names = {name[len("./usr/"):]: name for name in archive.getnames()
                 if name.startswith("./usr/")}
        if len(names) + 1 != len(archive.getnames()):
            raise Failure("files outside /usr: %s" % archive.getnames())
        members = {path: archive.getmember(name) for path, name in names.items()}
        game = check_tree(lambda p: archive.extractfile(names[p]).read(), members, "games/rpsls",
                          "share/doc/rpsls", "share/man", self_contained=False)
    if shutil.which("lintian"):
        if run_tool(["lintian", "--fail-on", "error,warning", "--suppress-tags", LINTIAN_ALLOWED,
                     str(path)]) != 0:
            raise Failure("lintian found errors or warnings")
    if shutil.which("hardening-check"):
        with tempfile.TemporaryDirectory() as folder:
            executable = Path(folder) / "rpsls"
            executable.write_bytes(game)
            # Debian's static C runtime objects carry no control-flow marking.
            if run_tool(["hardening-check", "--nocfprotection", str(executable)]) != 0:
                raise Failure("hardening-check failed")


def check_zip(path, version, _):
    root = "rpsls-%s-windows-x86_64" % version
    with zipfile.ZipFile(path) as archive:
        names = under_root(archive.namelist(), root)
        files = {name for name in names if not name.endswith("/")}
        if files != {"bin/rpsls.exe", "README.txt"}:
            raise Failure("files %s" % sorted(files))
        if not archive.read(names["bin/rpsls.exe"]).startswith(PE):
            raise Failure("bin/rpsls.exe is no Windows executable")
        check_readme(archive.read(names["README.txt"]))


def expected_checks(version):
    return {"rpsls-%s-linux-x86_64.tar.gz" % version: check_tgz,
            "rpsls_%s_amd64.deb" % version: check_deb,
            "rpsls-%s-windows-x86_64.zip" % version: check_zip}


def main():
    cpack, build_dir, version = sys.argv[1], Path(sys.argv[2]).resolve(), sys.argv[3]
    self_contained = sys.argv[4:] == ["--self-contained"]
    checks = expected_checks(version)
    with tempfile.TemporaryDirectory() as output:
        subprocess.run([cpack, "--config", str(build_dir / "CPackConfig.cmake"), "-B", output],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        packages = sorted(path for path in Path(output).iterdir() if path.is_file())
        if not packages:
            print("FAIL: cpack made no package")
            return 1
        for package in packages:
            try:
                if package.name not in checks:
                    raise Failure("unexpected package name; expected one of %s" % sorted(checks))
                checks[package.name](package, version, self_contained)
            except (Failure, KeyError, StopIteration, tarfile.TarError,
                    zipfile.BadZipFile) as failure:
                print("FAIL %s: %r" % (package.name, failure))
                return 1
            print("ok %s (%d bytes)" % (package.name, package.stat().st_size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
