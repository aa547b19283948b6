#!/usr/bin/env python3
"""Checks the names of packages and what each holds, reading them with the field's tools:
dpkg-deb, lintian and hardening-check for Debian packages, dscverify for an upload's sizes and
sums, Python's tarfile and zipfile for archives, and check_elf.py (readelf) for the portable
archives' executables.

Usage: check_packages.py --version VERSION --epoch SECONDS [--self-contained] PACKAGE...
       check_packages.py --version VERSION --epoch SECONDS [--self-contained] \
                         --cpack CPACK BUILD_DIR

The second form first makes the packages of a configured and built tree with CPack, dated at
--epoch, which need not be the tree's own moment: a moment at an odd second shows that a .zip,
whose times go in steps of two seconds, still dates its members within the step that holds it.

- rpsls-VERSION-linux-ARCH.tar.gz (x86_64 or aarch64): one top-level folder of that name with
  bin/rpsls (an ELF executable for ARCH, a PIE with GNU_RELRO and BIND_NOW, that needs no
  dynamic loader with --self-contained), the player's README, the changelog and rpsls(6).
- rpsls_VERSION_ARCH.deb (amd64 or arm64): /usr/games/rpsls and the same documents in
  /usr/share (the README compressed, as debhelper compresses documents of more than 4 kB);
  lintian, which checks the control fields and that the executable is for ARCH, reports
  nothing but the missing copyright file, and hardening-check passes the executable (the
  portable archives' static PIEs go to check_elf.py instead, as hardening-check misreads them).
- rpsls-VERSION-windows-x86_64.zip: one top-level folder of that name with bin/rpsls.exe,
  README.txt and changelog.txt, the texts with CR LF line ends; README.txt ends with the lines by
  which a Windows player checks the zip, those of README.md's PowerShell block, the zip named.
- rpsls-VERSION.tar.gz: the source release, one folder rpsls-VERSION/ with the build files,
  .gitignore and debian/, and nothing of build/ or .git.
- rpsls_VERSION.dsc: the Debian source package, which lintian passes but for the missing
  copyright file; its rpsls_VERSION.tar.xz beside it holds the same tree as the source release.
- rpsls_VERSION_ARCH.changes (amd64, arm64 or source): every file that it names lies beside it
  with the size and sums that it gives (dscverify, which checks a .dsc that it names the same
  way), and lintian passes the upload that it describes but for the missing copyright file.
Every archive, and the files of every .deb, lists its members sorted by path, all owned by root
(0/0) and all dated at the release's moment (--epoch). The documents are the player's: no build
notes.
"""

import argparse
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # check_elf is imported from the source tree, which stays as it is
from check_elf import ELF_MACHINES, ElfFailure, check_elf  # noqa: E402

DEBIAN_ARCHITECTURES = {"amd64": "x86_64", "arm64": "aarch64"}
DOC_DIR, MAN_DIR = "share/doc/rpsls", "share/man"
BUILD_NOTES = (b"cmake", b"preset", b"CMakeLists")
# The project has no licence yet, so it ships no copyright file, in the .deb or in the source.
LINTIAN_ALLOWED = "no-copyright-file"
LINTIAN_ALLOWED_IN_SOURCE = "no-debian-copyright-in-source"


class Failure(Exception):
    pass


def tool_output(command, data=None):
    result = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(command[:2]), result.stderr.decode().strip()))
    return result.stdout


def check_members_reproducible(names, owners, times, epoch):
    """Members sorted by path (folder by folder), owned by root, all at the release's moment."""
    paths = [relative(name).split("/") for name in names]
    if paths != sorted(paths):
        raise Failure("members are not sorted by path: %s" % paths)
    if set(owners) - {(0, 0)}:
        raise Failure("members not owned by root (0/0): %s" % sorted(set(owners)))
    if set(times) != {epoch}:
        raise Failure("members dated %s, not only the release's %s" % (sorted(set(times)), epoch))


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


def check_changelog(changelog, version):
    if not changelog.startswith("rpsls (%s) " % version):
        raise Failure("the changelog does not start with version %s: %r"
                      % (version, changelog[:40]))


def check_documents(read, readme, version):
    text = read(DOC_DIR + "/" + readme)
    check_readme(gzip.decompress(text) if readme.endswith(".gz") else text)
    check_changelog(gzip.decompress(read(DOC_DIR + "/changelog.gz")).decode("utf-8"), version)
    page = gzip.decompress(read(MAN_DIR + "/man6/rpsls.6.gz")).decode("ascii")
    for needed in (".TH RPSLS 6", '"rpsls %s"' % version, ".SH EXIT STATUS",
                   "Enter your choice (1-5)", ".SH SEE ALSO"):
        if needed not in page:
            raise Failure("the man page lacks %r" % needed)


def check_tree(archive, names, executable, readme, version):
    """`names` maps paths in the package to the members of the tar `archive`; `readme` is the
    name of the player's guide in the documents' folder. Gives the executable's bytes."""
    read = lambda path: archive.extractfile(names[path]).read()
    wanted = {executable, DOC_DIR + "/" + readme, DOC_DIR + "/changelog.gz",
              MAN_DIR + "/man6/rpsls.6.gz"}
    files = {path for path, name in names.items() if archive.getmember(name).isfile()}
    if files != wanted:
        raise Failure("files %s, expected %s" % (sorted(files), sorted(wanted)))
    if archive.getmember(names[executable]).mode & 0o777 != 0o755:
        raise Failure("%s is not rwxr-xr-x" % executable)
    check_documents(read, readme, version)
    return read(executable)


def check_tar_members(archive, epoch):
    members = archive.getmembers()
    check_members_reproducible([m.name for m in members], [(m.uid, m.gid) for m in members],
                               [m.mtime for m in members], epoch)


def check_linux_tgz(path, version, epoch, machine, self_contained):
    with tarfile.open(path) as archive:
        check_tar_members(archive, epoch)
        names = under_root(archive.getnames(), "rpsls-%s-linux-%s" % (version, machine))
        game = check_tree(archive, names, "bin/rpsls", "README", version)
        check_elf(game, "bin/rpsls", machine, self_contained)


def check_source(path, version, epoch, *_):
    with tarfile.open(path) as archive:
        check_tar_members(archive, epoch)
        names = under_root(archive.getnames(), "rpsls-%s" % version)
        # The build reads .gitignore, so a source without it does not configure.
        for needed in ("CMakeLists.txt", "CMakePresets.json", ".gitignore", "debian/control",
                       "debian/rules", "debian/changelog", "game/main.cpp",
                       "tests/CMakeLists.txt"):
            if needed not in names:
                raise Failure("%s lacks %s" % (path.name, needed))
        if any(re.match(r"(build|\.git)(/|$)", name) for name in names):
            raise Failure("%s holds build/ or .git" % path.name)


def check_dsc(path, version, epoch, *_):
    """The Debian source package: lintian's view of it, and the tree of its tarball."""
    lintian(path, LINTIAN_ALLOWED_IN_SOURCE)
    check_source(path.with_name("rpsls_%s.tar.xz" % version), version, epoch)


def check_changes(path, *_):
    """A .changes as an upload takes it: dscverify finds every file that it names beside it with
    the sizes and sums that it gives (and those that a .dsc it names gives), and lintian passes
    them all. The signatures are checked where there are any: tools/release --sign."""
    if not shutil.which("dscverify"):
        raise Failure("dscverify (devscripts), which checks the .changes, is not installed")
    if run_tool(["dscverify", "--no-conf", "--no-sig-check", str(path)]) != 0:
        raise Failure("dscverify found a file that it names missing or different")
    lintian(path, LINTIAN_ALLOWED + "," + LINTIAN_ALLOWED_IN_SOURCE)


def lintian(path, allowed):
    """lintian reports nothing but `allowed`; as root it warns that it need not be root, and CI
    runs as root."""
    root = ["--allow-root"] if os.geteuid() == 0 else []
    if run_tool(["lintian", "--fail-on", "error,warning", "--suppress-tags", allowed]
                + root + [str(path)]) != 0:
        raise Failure("lintian found errors or warnings")


def run_tool(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("$ %s\n%s" % (" ".join(command[:1] + [Path(c).name for c in command[1:]]),
                        result.stdout.rstrip()))
    return result.returncode


def check_deb(path, version, epoch, machine, _):
    for tool in ("lintian", "hardening-check"):
        if not shutil.which(tool):
            raise Failure("%s, which checks the .deb, is not installed" % tool)
    data = tool_output(["dpkg-deb", "--fsys-tarfile", str(path)])
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        check_tar_members(archive, epoch)
        names = {name[len("./usr/"):]: name for name in archive.getnames()
                 if name.startswith("./usr/")}
        if len(names) + 2 != len(archive.getnames()):
            raise Failure("files outside /usr: %s" % archive.getnames())
        # debhelper compresses documents of more than 4 kB, as Debian's policy asks.
        game = check_tree(archive, names, "games/rpsls", "README.gz", version)
    lintian(path, LINTIAN_ALLOWED)
    with tempfile.TemporaryDirectory() as folder:
        executable = Path(folder) / "rpsls"
        executable.write_bytes(game)
        if run_tool(["hardening-check"] + hardening_skips(machine) + [str(executable)]) != 0:
            raise Failure("hardening-check failed")


def hardening_skips(machine):
    """The checks of hardening-check that cannot pass on `machine`, each with its reason."""
    # "Control flow integrity" looks for the x86-64 marks of IBT and shadow stacks, so it is no
    # check for arm64. On x86-64 the game's objects carry them (-fcf-protection), but the
    # linker keeps a mark only where every object has it, and Debian's C start files do not.
    skips = ["--nocfprotection"]
    # "Branch Protection" (hardening-check of Debian 13 and later) looks for the AArch64 marks of
    # BTI and return-address signing, so it is no check for x86-64. On arm64 it holds where the
    # C library's objects carry the marks too, as Debian 13's do, and is required.
    usage = subprocess.run(["hardening-check", "--help"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True).stdout
    if machine != "aarch64" and "--nobranchprotection" in usage:
        skips.append("--nobranchprotection")
    return skips


def check_windows_text(text, name):
    if re.search(rb"(?<!\r)\n", text) or not text.endswith(b"\r\n"):
        raise Failure("%s does not end its lines with CR LF" % name)
    return text.replace(b"\r\n", b"\n")


def check_zip(path, version, epoch, *_):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        if any(info.extra for info in infos):
            raise Failure("members carry extra fields (owners, more times)")
        # A zip member's time is a local time in steps of two seconds, written here in UTC.
        zip_time = time.gmtime(epoch - epoch % 2)[:6]
        check_members_reproducible([i.filename for i in infos], [(0, 0)] * len(infos),
                                   [i.date_time for i in infos], zip_time)
        names = under_root(archive.namelist(), "rpsls-%s-windows-x86_64" % version)
        files = {path for path, name in names.items() if not archive.getinfo(name).is_dir()}
        if files != {"bin/rpsls.exe", "README.txt", "changelog.txt"}:
            raise Failure("files %s" % sorted(files))
        if not archive.read(names["bin/rpsls.exe"]).startswith(b"MZ"):
            raise Failure("bin/rpsls.exe is no Windows executable")
        readme = check_windows_text(archive.read(names["README.txt"]), "README.txt")
        check_readme(readme)
        zip_name = "rpsls-%s-windows-x86_64.zip" % version
        for line in windows_check_lines():
            if ("     " + line.replace("FILE", zip_name)).encode() not in readme:
                raise Failure("README.txt lacks README.md's PowerShell line %r for %s"
                              % (line, zip_name))
        changelog = check_windows_text(archive.read(names["changelog.txt"]), "changelog.txt")
        check_changelog(changelog.decode("utf-8"), version)


def windows_check_lines():
    """The lines of README.md's PowerShell block, by which a Windows player checks a download."""
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text(encoding="utf-8")
    block = re.search(r"^```powershell [^\n]*\n(.*?)^```$", readme, re.M | re.S)
    if not block:
        raise Failure("README.md has no PowerShell block")
    return block.group(1).splitlines()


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
    if name == "rpsls_%s.dsc" % version:
        return check_dsc, None
    if re.fullmatch(r"rpsls_%s_(amd64|arm64|source)\.changes" % re.escape(version), name):
        return check_changes, None
    raise Failure("unexpected package name")


def check_packages(packages, version, epoch, self_contained):
    if not packages:
        print("FAIL: no package")
        return 1
    for package in packages:
        try:
            check, machine = check_for(package.name, version)
            check(package, version, epoch, machine, self_contained)
        except (Failure, ElfFailure, KeyError, tarfile.TarError, zipfile.BadZipFile) as failure:
            print("FAIL %s: %r" % (package.name, failure))
            return 1
        print("ok %s (%d bytes)" % (package.name, package.stat().st_size))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version")
    parser.add_argument("--epoch", type=int)
    parser.add_argument("--self-contained", action="store_true")
    parser.add_argument("--cpack", metavar="CPACK")
    parser.add_argument("paths", nargs="+", type=Path)
    arguments = parser.parse_args()
    if arguments.version is None or arguments.epoch is None:
        parser.error("packages are checked against --version and --epoch")
    if not arguments.cpack:
        return check_packages(arguments.paths, arguments.version, arguments.epoch,
                              arguments.self_contained)
    build_dir = arguments.paths[0].resolve()
    with tempfile.TemporaryDirectory() as output:
        # CPack's staging folder is kept apart too, so that two checks of one tree can run at once.
        made = subprocess.run([arguments.cpack, "--config", str(build_dir / "CPackConfig.cmake"),
                               "-B", os.path.join(output, "staging"),
                               "-D", "CPACK_RPSLS_PACKAGE_DIRECTORY=" + output,
                               "-D", "CPACK_RPSLS_SOURCE_DATE_EPOCH=%d" % arguments.epoch],
                              cwd=build_dir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        if made.returncode != 0:
            print("FAIL: cpack could not make the packages:\n%s" % made.stdout)
            return 1
        packages = sorted(path for path in Path(output).iterdir() if path.is_file())
        return check_packages(packages, arguments.version, arguments.epoch,
                              arguments.self_contained)


if __name__ == "__main__":
    sys.exit(main())
