#!/usr/bin/env python3
"""Makes the packages of a configured and built tree with CPack and checks what each holds.

Usage: check_packages.py CPACK BUILD_DIR

Linux packages (.tar.gz and .deb) hold the executable, the README and the man page rpsls(6);
the Windows package (.zip) holds rpsls.exe and the README.
"""

import gzip
import io
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from pathlib import Path

ELF = b"\x7fELF"
PE = b"MZ"


class Failure(Exception):
    pass


def strip_root(names):
    """Names relative to the package's one top-level folder."""
    roots = {name.split("/", 1)[0] for name in names}
    if len(roots) != 1:
        raise Failure("expected one top-level folder, found %s" % sorted(roots))
    return {name.split("/", 1)[1]: name for name in names if "/" in name}


def check_man_page(data):
    page = gzip.decompress(data).decode("ascii")
    for needed in (".TH RPSLS 6", ".SH EXIT STATUS", "Enter your choice (1-5)"):
        if needed not in page:
            raise Failure("the man page lacks %r" % needed)


def check_unix_tree(read, names):
    """`names` maps paths below the package root to members; `read` gives a member's bytes."""
    wanted = {"bin/rpsls", "share/doc/rpsls/README.md", "share/man/man6/rpsls.6.gz"}
    files = {path for path in names if not path.endswith("/")}
    if not wanted <= files:
        raise Failure("missing %s" % sorted(wanted - files))
    if not read(names["bin/rpsls"]).startswith(ELF):
        raise Failure("bin/rpsls is no ELF executable")
    if b"Rock, Paper, Scissors" not in read(names["share/doc/rpsls/README.md"]):
        raise Failure("the README is not the game's")
    check_man_page(read(names["share/man/man6/rpsls.6.gz"]))


def check_tgz(path):
    with tarfile.open(path) as archive:
        members = {member.name: member for member in archive.getmembers()}
        names = strip_root(list(members))
        if not members[names["bin/rpsls"]].mode & 0o111:
            raise Failure("bin/rpsls is not executable")
        check_unix_tree(lambda name: archive.extractfile(name).read(), names)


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


def check_deb(path):
    members = ar_members(path.read_bytes())
    if members.get("debian-binary") != b"2.0\n":
        raise Failure("no debian-binary 2.0 member")
    control = next(v for k, v in members.items() if k.startswith("control.tar"))
    with tarfile.open(fileobj=io.BytesIO(control)) as archive:
        fields = archive.extractfile("./control").read().decode("utf-8")
    if "Package: rpsls\n" not in fields or "Section: games\n" not in fields:
        raise Failure("unexpected control file:\n%s" % fields)
    data = next(v for k, v in members.items() if k.startswith("data.tar"))
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        members = {member.name: member for member in archive.getmembers()}
        prefix = "./usr/"
        names = {name[len(prefix):]: name for name in members if name.startswith(prefix)}
        if not members[names["bin/rpsls"]].mode & 0o111:
            raise Failure("usr/bin/rpsls is not executable")
        check_unix_tree(lambda name: archive.extractfile(name).read(), names)


def check_zip(path):
    with zipfile.ZipFile(path) as archive:
        names = strip_root(archive.namelist())
        wanted = {"bin/rpsls.exe", "README.md"}
        if not wanted <= set(names):
            raise Failure("missing %s" % sorted(wanted - set(names)))
        if not archive.read(names["bin/rpsls.exe"]).startswith(PE):
            raise Failure("bin/rpsls.exe is no Windows executable")


CHECKS = {".tar.gz": check_tgz, ".deb": check_deb, ".zip": check_zip}


def main():
    cpack, build_dir = sys.argv[1], Path(sys.argv[2]).resolve()
    with tempfile.TemporaryDirectory() as output:
        subprocess.run([cpack, "--config", str(build_dir / "CPackConfig.cmake"), "-B", output],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        packages = [path for path in Path(output).iterdir() if path.is_file()]
        checked = 0
        for package in sorted(packages):
            suffix = next((s for s in CHECKS if package.name.endswith(s)), None)
            if suffix is None:
                continue
            try:
                CHECKS[suffix](package)
            except (Failure, KeyError, StopIteration) as failure:
                print("FAIL %s: %r" % (package.name, failure))
                return 1
            print("ok %s (%d bytes)" % (package.name, package.stat().st_size))
            checked += 1
    if checked == 0:
        print("FAIL: cpack made no package")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
