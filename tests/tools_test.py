#!/usr/bin/env python3
"""The maintainer's tools refuse a wrong start at once and leave their user's files as they were.

tools/release runs in a throwaway checkout that holds what it reads before it builds (tools/,
cmake/, debian/) and a file of the user's that git does not track; each case makes one mistake, and
tools/release must refuse it with its words and its status before it makes anything: no DIR,
nothing in TMPDIR (a folder whose path is 100 characters long), the checkout unchanged, and no
gpg-agent left running. The checkout is a git one where git is installed; the cases that reach the
changelog need dpkg-parsechangelog (dpkg-dev), the git case git, the key cases gpg, and the cases
of a missing tool, of TMPDIR and of root the release's own tools: where one is missing (a machine
with a group's install line alone, or a packager's build) those cases are left out and the test
says so, and the others run. A TMPDIR that is missing, not writable, has a blank or lies in the
tree is the caller's alone: the release refuses none of them, and goes on to its next check.
tools/build-record and tools/no-cmake-warning must fail on a missing input, and tools/render-guide
must write where its caller stands and refuse a folder. tools/doc-commands, in a copy of the
documents with one fault planted in each, must refuse every block that it cannot run or mark (where
/usr/bin/python3 has markdown_it), and the guide's lines for a new version must give git an
identity where it has none and keep one that is set.

Usage: tools_test.py SOURCE_DIR
"""

import fcntl
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

OTHER_NAME = "Someone Else <someone@example.invalid>"


def run(command, cwd, environment=None):
    return subprocess.run(command, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=120, check=False)


def snapshot(folder):
    """Every path below folder with its mode and contents (a link's, its target), git's own data
    aside."""
    found = {}
    for path in sorted(Path(folder).rglob("*")):
        if ".git" in path.relative_to(folder).parts:
            continue
        mode = path.lstat().st_mode
        if stat.S_ISLNK(mode):
            contents = os.readlink(path).encode()
        else:
            contents = path.read_bytes() if stat.S_ISREG(mode) else b""
        found[str(path.relative_to(folder))] = (mode, contents)
    return found


def make_checkout(source, folder, with_git):
    for part in ("tools", "cmake", "debian"):
        shutil.copytree(source / part, folder / part)
    (folder / "build").mkdir()
    if not with_git:
        return
    identity = ["-c", "user.name=A Tester", "-c", "user.email=tester@example.invalid"]
    for command in (["git", "init", "-q"], ["git", "add", "-A"],
                    ["git", *identity, "commit", "-q", "-m", "a checkout"]):
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    (folder / ".gitignore").write_text("/build/\n/.gitignore\n")


def rewrite_changelog(folder, old, new):
    changelog = folder / "debian" / "changelog"
    text = changelog.read_text()
    assert old in text, old
    changelog.write_text(text.replace(old, new, 1))


# The cases that reach the changelog, and what they need beyond what every case needs: "gpg"
# for the key cases, and "tools" for those that reach the release's own tools.
NEEDS = {
    "an UNRELEASED entry": {"dpkg-parsechangelog"},
    "an entry in another name": {"dpkg-parsechangelog"},
    "a version with a Debian revision": {"dpkg-parsechangelog"},
    "SOURCE_DATE_EPOCH in milliseconds": {"dpkg-parsechangelog"},
    "an uncommitted mode change": {"dpkg-parsechangelog", "git"},
    "a relative DIR, from where the caller stands": {"dpkg-parsechangelog"},
    "DIR not empty": {"dpkg-parsechangelog"},
    "DIR a file": {"dpkg-parsechangelog"},
    "DIR in the source tree": {"dpkg-parsechangelog"},
    "--sign with an unknown key": {"dpkg-parsechangelog", "gpg"},
    "--sign with an expired key": {"dpkg-parsechangelog", "gpg"},
    "--sign with a key whose secret part is missing": {"dpkg-parsechangelog", "gpg"},
    "--sign with an address of two keys that can sign": {"dpkg-parsechangelog", "gpg"},
    "--sign with a subkey that is not there": {"dpkg-parsechangelog", "gpg"},
    "--sign with an address of an expired and a new key": {"dpkg-parsechangelog", "gpg"},
    "--sign with a subkey named with !": {"dpkg-parsechangelog", "gpg"},
    "a tool of the release missing": {"dpkg-parsechangelog", "tools"},
    "a second release into one DIR": {"dpkg-parsechangelog"},
    "run by root": {"dpkg-parsechangelog", "tools"},
}
# The caller's TMPDIR, which the release neither refuses nor writes in, whatever it is.
TMPDIRS = {"TMPDIR missing": "{scratch}/missing", "TMPDIR with a blank": "{scratch}/a blank",
           "TMPDIR not writable": "{scratch}/read-only",
           "TMPDIR in the source tree": "{checkout}/debian"}
NEEDS.update({name: {"dpkg-parsechangelog", "tools"} for name in TMPDIRS})
LONG_TMPDIR = 100


def release_cases(is_root):
    """(name, arguments, environment changes, checkout change, status, words)."""
    cases = [
        ("--help", ["--help"], {}, None, 0, "usage: tools/release [--verbose] [--sign KEY] DIR"),
        ("an unknown option", ["--sing", "{out}"], {}, None, 2, "no option --sing"),
        ("no DIR", [], {}, None, 2, "usage: tools/release [--verbose] [--sign KEY] DIR"),
        ("--sign without a KEY", ["--sign"], {}, None, 2, "--sign takes a KEY"),
        ("DIR in the source tree", ["{checkout}/out"], {}, None, 1,
         "lies in the source tree"),
        ("DIR not empty", ["{scratch}/full"], {}, None, 1, "{scratch}/full is not empty"),
        ("DIR a file", ["{scratch}/file"], {}, None, 1, "is not a folder"),
        ("a relative DIR, from where the caller stands", ["../full"], {"cwd": "{scratch}/here"},
         None, 1, "{scratch}/full is not empty"),
        ("an UNRELEASED entry", ["{out}"], {},
         lambda folder: rewrite_changelog(folder, ") unstable;", ") UNRELEASED;"), 1,
         "is UNRELEASED (dch's default)"),
        ("an entry in another name", ["{out}"], {},
         lambda folder: rewrite_changelog(folder, " -- The rpsls developers <rpsls@example.invalid>",
                                          " -- " + OTHER_NAME), 1,
         "not by debian/control's Maintainer"),
        ("a version with a Debian revision", ["{out}"], {},
         lambda folder: rewrite_changelog(folder, "rpsls (", "rpsls (9.9.9-1) unstable; "
                                          "urgency=medium\n\n  * x\n\n -- A <a@b.c>  Fri, 01 Jan "
                                          "2027 10:00:00 +0000\n\nrpsls ("), 1,
         "is not MAJOR.MINOR.PATCH"),
        ("SOURCE_DATE_EPOCH in milliseconds", ["{out}"], {"SOURCE_DATE_EPOCH": "1798223403000"},
         None, 1, "SOURCE_DATE_EPOCH=1798223403000 is no moment that every package can carry"),
        ("an uncommitted mode change", ["{out}"], {},
         lambda folder: os.chmod(folder / "debian" / "control", 0o755), 1,
         "the checkout differs from commit"),
        ("a tool of the release missing", ["{out}"], {"PATH": "{scratch}/without-mmdebstrap"},
         None, 1, "needs mmdebstrap, which doc/DEVELOPING.md's"),
    ]
    # The builds' TMPDIR is the release's own: whatever the caller's is, the release goes on to
    # the check after DIR's, of its tools.
    for name, temporary in TMPDIRS.items():
        cases.append((name, ["{out}"], {"TMPDIR": temporary,
                                        "PATH": "{scratch}/without-mmdebstrap"},
                      None, 1, "needs mmdebstrap, which doc/DEVELOPING.md's"))
    cases.append(("a second release into one DIR", ["{scratch}/locked"], {}, None, 1,
                  "another release is writing into {scratch}/locked"))
    if is_root:
        cases.append(("run by root", ["{out}"], {}, None, 1,
                      "runs as an ordinary user, not as root"))
    return cases


def key_cases(keyrings):
    """Keys that cannot sign, or not alone, in keyrings made here: the release must refuse each
    before it asks for a passphrase, and start no gpg-agent."""
    gpg = ["gpg", "--batch", "--quiet", "--passphrase", ""]
    full, public = keyrings / "full", keyrings / "public"
    for home in (full, public):
        home.mkdir(mode=0o700)
    made = dict(os.environ, GNUPGHOME=str(full))
    for name, expiry in (("Signer <signer@example.invalid>", "1d"),
                         ("Expired <expired@example.invalid>", "seconds=1"),
                         ("Twice <twice@example.invalid>", "1d"),
                         ("Twice again <twice@example.invalid>", "1d"),
                         ("Renewed once <renewed@example.invalid>", "seconds=1")):
        subprocess.run(gpg + ["--quick-gen-key", name, "ed25519", "sign", expiry], env=made,
                       check=True, stderr=subprocess.DEVNULL)
    time.sleep(1.5)  # until the expired keys' second has passed
    subprocess.run(gpg + ["--quick-gen-key", "Renewed <renewed@example.invalid>", "ed25519",
                          "sign", "1d"], env=made, check=True, stderr=subprocess.DEVNULL)
    renewed = fingerprints(made, "Renewed <renewed@example.invalid>")[0]
    signer = fingerprints(made, "signer@example.invalid")[0]
    subprocess.run(gpg + ["--quick-add-key", signer, "ed25519", "sign", "1d"], env=made,
                   check=True, stderr=subprocess.DEVNULL)
    subkey = fingerprints(made, "signer@example.invalid")[1]
    exported = subprocess.run(["gpg", "--batch", "--export", "signer@example.invalid"], env=made,
                              check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(gpg + ["--import"], input=exported, check=True, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, GNUPGHOME=str(public)))
    for home in (full, public):
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], check=True,
                       env=dict(os.environ, GNUPGHOME=str(home)))
    return [
        ("--sign with an unknown key", ["--sign", "nobody@example.invalid", "{out}"],
         {"GNUPGHOME": str(full)}, None, 1,
         "gpg finds no key nobody@example.invalid in the keyring"),
        ("--sign with an expired key", ["--sign", "expired@example.invalid", "{out}"],
         {"GNUPGHOME": str(full)}, None, 1,
         "Expired <expired@example.invalid> has expired"),
        ("--sign with a key whose secret part is missing",
         ["--sign", "signer@example.invalid", "{out}"], {"GNUPGHOME": str(public)}, None, 1,
         "Signer <signer@example.invalid> has no valid signing key whose secret part is in the "
         "keyring"),
        ("--sign with an address of two keys that can sign",
         ["--sign", "twice@example.invalid", "{out}"], {"GNUPGHOME": str(full)}, None, 1,
         "twice@example.invalid names 2 keys that can sign; name one by its fingerprint"),
        # The key chosen is said before the refusal of a DIR that another release holds.
        ("--sign with an address of an expired and a new key",
         ["--sign", "renewed@example.invalid", "{scratch}/locked"], {"GNUPGHOME": str(full)},
         None, 1, "tools/release: signs with %s, of the key %s" % (renewed, renewed)),
        ("--sign with a subkey named with !", ["--sign", subkey + "!", "{scratch}/locked"],
         {"GNUPGHOME": str(full)}, None, 1,
         "tools/release: signs with %s, of the key %s" % (subkey, signer)),
        ("--sign with a subkey that is not there",
         ["--sign", "0123456789ABCDEF0123456789ABCDEF01234567!", "{out}"],
         {"GNUPGHOME": str(full)}, None, 1,
         "gpg finds no key 0123456789ABCDEF0123456789ABCDEF01234567! in the keyring"),
    ]


def fingerprints(environment, name):
    """The fingerprints of the key that NAME names, its own and then its subkeys'."""
    listing = subprocess.run(["gpg", "--batch", "--with-colons", "--with-subkey-fingerprint",
                              "--list-keys", name], env=environment, check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return [line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:")]


def agent_running(environment):
    if "GNUPGHOME" not in environment:
        return False
    answer = subprocess.run(["gpg-connect-agent", "--no-autostart", "GETINFO pid", "/bye"],
                            env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, check=False).stdout
    return answer.startswith("D ")


def release_tools():
    """Whether the tools that the release runs outside its system are here."""
    return all(shutil.which(tool) for tool in ("tar", "zstd", "mmdebstrap", "apt-get", "unshare",
                                                "setpriv", "flock", "newuidmap", "newgidmap"))


def path_without(folder, tool):
    """A folder of links to every command on PATH but TOOL, for a PATH that lacks it."""
    folder.mkdir()
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target = Path(directory) / name
            if name != tool and not (folder / name).exists() and os.access(target, os.X_OK):
                (folder / name).symlink_to(target)


def check_release(source, keyrings, failures):
    is_root = hasattr(os, "geteuid") and os.geteuid() == 0
    cases = release_cases(is_root)
    if shutil.which("gpg"):
        cases += key_cases(keyrings)
    has = {"tools": release_tools()}
    missing = {tool for needed in NEEDS.values() for tool in needed
               if not has.get(tool, shutil.which(tool))}
    if missing:
        print("(no %s here: these cases are left out: %s)" % (
            " or ".join(sorted(missing)),
            "; ".join(name for name, needed in NEEDS.items() if needed & missing)))
        cases = [case for case in cases if not NEEDS.get(case[0], set()) & missing]
    for name, arguments, changes, change, status, words in cases:
        # A temporary folder whose path is LONG_TMPDIR characters long, as the release's TMPDIR:
        # nothing that the release or this test makes below it may need a shorter path.
        with tempfile.TemporaryDirectory() as base:
            temporary = Path(base) / ("t" * (LONG_TMPDIR - len(base) - 1))
            temporary.mkdir()
            with tempfile.TemporaryDirectory(dir=temporary) as scratch_name:
                check_release_case(source, Path(scratch_name), temporary, name, arguments,
                                   changes, change, status, words, "git" not in missing,
                                   failures)


def check_release_case(source, scratch, temporary, name, arguments, changes, change, status,
                       words, with_git, failures):
    checkout = scratch / "checkout"
    checkout.mkdir()
    make_checkout(source, checkout, with_git)
    for folder in ("here", "full", "locked", "a blank"):
        (scratch / folder).mkdir()
    (scratch / "read-only").mkdir(mode=0o555)
    (scratch / "full" / "mine").write_text("the user's\n")
    (scratch / "file").write_text("the user's\n")
    if "PATH" in changes:
        path_without(scratch / "without-mmdebstrap", "mmdebstrap")
    if change:
        change(checkout)
    # The user's own file, which git does not track.
    (checkout / "build" / "notes").write_text("the user's notes\n")
    places = {"out": str(scratch / "out"), "scratch": str(scratch), "checkout": str(checkout)}
    # A keyring is the case's own, or none.
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("GNUPGHOME", "SOURCE_DATE_EPOCH")}
    environment["TMPDIR"] = str(temporary)
    environment.update({key: value.format(**places) for key, value in changes.items()})
    cwd = environment.pop("cwd", str(checkout))
    before = snapshot(scratch)
    lock = os.open(scratch / "locked", os.O_RDONLY)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        got = run([str(checkout / "tools" / "release")] +
                  [argument.format(**places) for argument in arguments], cwd, environment)
    finally:
        os.close(lock)
    said = " ".join((got.stdout + got.stderr).split())
    if got.returncode != status or words.format(**places) not in said:
        failures.append("tools/release, %s: status %d, expected %d with %r: %r"
                        % (name, got.returncode, status, words.format(**places), said[-600:]))
    if agent_running(environment):
        failures.append("tools/release, %s: left a gpg-agent running" % name)
    after = snapshot(scratch)
    if after != before:
        changed = sorted(set(before.items()) ^ set(after.items()))
        failures.append("tools/release, %s: changed %s" % (
            name, sorted({path for path, _ in changed})))
    if list(temporary.iterdir()) != [scratch]:
        failures.append("tools/release, %s: wrote into TMPDIR: %s" % (
            name, sorted(str(path) for path in temporary.iterdir())))


def check_small_tools(source, failures):
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = Path(scratch_name)
        got = run([str(source / "tools" / "no-cmake-warning"), str(scratch / "missing.log")],
                  scratch)
        if got.returncode != 2:
            failures.append("tools/no-cmake-warning on a missing log: status %d"
                            % got.returncode)
        (scratch / "empty").mkdir()
        got = run([str(source / "tools" / "build-record"), str(scratch / "empty"), str(scratch),
                   "1.0.0", "0", "debian/changelog"], scratch)
        if got.returncode != 1 or "no package" not in got.stderr or \
                (scratch / "empty" / "SHA256SUMS").exists():
            failures.append("tools/build-record on a folder without packages: status %d, %r"
                            % (got.returncode, got.stderr))
        if shutil.which("mandoc") and shutil.which("col"):
            got = run([str(source / "tools" / "render-guide"), "guide.txt"], scratch)
            guide = scratch / "guide.txt"
            if got.returncode != 0 or not guide.exists() or \
                    guide.read_text() != (source / "doc" / "README").read_text():
                failures.append("tools/render-guide guide.txt did not write the guide where its "
                                "caller stands: %r" % got.stderr)
            (scratch / "folder").mkdir()
            got = run([str(source / "tools" / "render-guide"), "folder"], scratch)
            if got.returncode != 2 or "is a folder" not in got.stderr or \
                    list((scratch / "folder").iterdir()):
                failures.append("tools/render-guide folder: status %d, %r, and in the folder %s"
                                % (got.returncode, got.stderr,
                                   list((scratch / "folder").iterdir())))
        # Every command answers --help with its usage, and refuses an option it does not take,
        # writing nothing.
        for tool in ("release", "build-record", "render-guide", "screenshot", "doc-commands",
                     "no-cmake-warning"):
            command = str(source / "tools" / tool)
            helped, refused = run([command, "--help"], scratch), run([command, "--bogus"], scratch)
            if helped.returncode != 0 or "tools/" + tool not in helped.stdout or \
                    refused.returncode != 2 or list(scratch.glob("-*")):
                failures.append("tools/%s: --help status %d, --bogus status %d"
                                % (tool, helped.returncode, refused.returncode))

# Each planted fault: the document, the text that it replaces (None: its end), what replaces it,
# and the words of the refusal. Every document keeps its other blocks, so that the fault alone
# fails the check.
DOCUMENT_FAULTS = [
    ("doc/DEVELOPING.md", "\n## ", "\n- a list item:\n\n  ```\n  sudo apt-get install -y "
     "python3-markdown\n  ```\n\n## ", "a block without a mark"),
    ("README.md", "\n## ", "\n~~~\nrpsls\n~~~\n\n## ", "a block without a mark"),
    ("doc/rpsls.6.in", "\n.SH EXAMPLES\n", "\n.nf\nrpsls\n.fi\n.SH EXAMPLES\n",
     "a .nf display without a mark"),
    ("doc/rpsls.6.in", "\n.EE\n.PP\nplays", "\n.PP\nplays", "a .EX display without its .EE"),
    ("README.md", "\n## ", "\n````sh run=test\nrpsls\n````\nprose\n```sh\nrpsls\n```\n\n## ",
     "a block marked 'sh'"),
    ("README.md", "\n## ", "\n```sh run=test\nrpsls\n", "a block before it never closes"),
    ("bench/README.md", None, "\n```sh run=bench\nrpsls\n", "a block that never closes"),
    ("README.md", "\n## ", "\nText:\n\n    rpsls\n\n## ", "an indented code block"),
    ("README.md", "```text output=series", "```text output=other", "which no test plays"),
    ("README.md", "```text output=series", "  ```text output=series",
     "stands at the left margin"),
    ("windows/README.md", None, "# Windows\n\n```\nrpsls.exe\n```\n", "a block without a mark"),
    ("doc/rpsls.6.in", "\n.SH EXAMPLES\n", "\n. nf\nrpsls\n. fi\n.SH EXAMPLES\n",
     "a .nf display without a mark"),
    ("doc/rpsls.6.in", "\n.SH EXAMPLES\n", "\n'EX\nrpsls\n'EE\n.SH EXAMPLES\n",
     "a .EX display without a mark"),
    ("tests/README", None, "How the tests run.\n", "neither reads nor leaves out"),
    ("README.md", "```powershell untested=windows-powershell",
     "```powershell untested=because", "which is none of UNTESTED"),
    ("README.md", "Signing key: none published yet", "Signing key: 0123456789ABCDEF",
     "but there is no debian/upstream/signing-key.asc"),
]


def check_doc_commands(source, failures):
    if subprocess.run(["/usr/bin/python3", "-c", "import markdown_it"], check=False,
                      stderr=subprocess.DEVNULL).returncode:
        print("(no markdown_it for /usr/bin/python3 here: tools/doc-commands's cases are left "
              "out)")
        return
    # The documents that tools/doc-commands reads or leaves out, and the tool: a copy without
    # git, in which it reads every file of the tree.
    documents = ["tools/doc-commands", "debian/README.source", "doc/README",
                 "windows/checking.txt.in"] + [
        str(path.relative_to(source)) for path in sorted(source.rglob("*"))
        if path.suffix == ".md" or path.name.endswith(".6.in")]
    documents = [name for name in documents if not name.startswith(("build/", "obj-"))]
    for document, old, new, refusal in [(None, None, None, None)] + DOCUMENT_FAULTS:
        with tempfile.TemporaryDirectory() as scratch_name:
            scratch = Path(scratch_name)
            for name in documents:
                (scratch / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(source / name, scratch / name)
            got = run([str(scratch / "tools" / "doc-commands"), "check"], scratch)
            if document is None:
                # The copy as it is passes, so that each fault alone fails it.
                if got.returncode != 0:
                    failures.append("tools/doc-commands check on a copy of the documents: "
                                    "status %d, %r" % (got.returncode, got.stderr))
                continue
            (scratch / document).parent.mkdir(parents=True, exist_ok=True)
            text = (scratch / document).read_text() if (scratch / document).exists() else ""
            (scratch / document).write_text(text + new if old is None else
                                            text.replace(old, new, 1))
            got = run([str(scratch / "tools" / "doc-commands"), "check"], scratch)
            if got.returncode != 1 or refusal not in got.stderr:
                failures.append("tools/doc-commands check on %s with %r: status %d, %r"
                                % (document, new, got.returncode, got.stderr))
    check_published_key(documents, source, failures)
    tool = str(source / "tools" / "doc-commands")
    for arguments in (["kind"], ["commands"], ["commands", "--set"],
                      ["commands", "--set", "NAME", "test"], ["commands", "no-such-group"]):
        got = run([tool, *arguments], source)
        if got.returncode != 2 or "tools/doc-commands: " not in got.stderr or \
                "Traceback" in got.stderr:
            failures.append("tools/doc-commands %s: status %d, %r"
                            % (" ".join(arguments), got.returncode, got.stderr))
    got = run([tool, "commands", "--set", "VERSION=1.2.3", "source-release"], source)
    if "rpsls-1.2.3.tar.gz" not in got.stdout:
        failures.append("tools/doc-commands did not put VERSION in: %r" % got.stdout)
    check_new_version_identity(tool, source, failures)


def check_published_key(documents, source, failures):
    """Once the owner publishes a key as the guide says, the README's line names its fingerprint,
    and another fingerprint there fails the check."""
    if not shutil.which("gpg"):
        print("(no gpg here: the case of a published key is left out)")
        return
    with tempfile.TemporaryDirectory(prefix="rpsls-", dir="/tmp") as scratch_name:
        scratch = Path(scratch_name)
        for name in documents:
            (scratch / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source / name, scratch / name)
        keyring = scratch / "keyring"
        keyring.mkdir(mode=0o700)
        made = dict(os.environ, GNUPGHOME=str(keyring))
        subprocess.run(["gpg", "--batch", "--quiet", "--passphrase", "", "--quick-gen-key",
                        "Owner <owner@example.invalid>", "ed25519", "sign", "1d"], env=made,
                       check=True, stderr=subprocess.DEVNULL)
        fingerprint = fingerprints(made, "owner@example.invalid")[0]
        (scratch / "debian" / "upstream").mkdir()
        (scratch / "debian" / "upstream" / "signing-key.asc").write_bytes(subprocess.run(
            ["gpg", "--batch", "--armor", "--export", fingerprint], env=made, check=True,
            stdout=subprocess.PIPE).stdout)
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=made, check=True)
        readme = scratch / "README.md"
        text = readme.read_text()
        for line, status in ((fingerprint, 0), ("0" * 40, 1), ("none published yet", 1)):
            readme.write_text(text.replace("Signing key: none published yet",
                                           "Signing key: " + line))
            got = run([str(scratch / "tools" / "doc-commands"), "check"], scratch)
            if got.returncode != status:
                failures.append("tools/doc-commands check with a published key and the README's "
                                "line \"Signing key: %s\": status %d, %r"
                                % (line, got.returncode, got.stderr))


def check_new_version_identity(tool, source, failures):
    """The guide's lines for a new version give git the Maintainer's identity where it has none,
    for the clone alone, and keep one that is set."""
    if not shutil.which("git"):
        print("(no git here: the case of the new version's git identity is left out)")
        return
    lines = run([tool, "commands", "next-release"], source).stdout.splitlines()
    identity = "\n".join(line for line in lines if line.startswith("git config "))
    for before in (None, ("A Tester", "tester@example.invalid")):
        with tempfile.TemporaryDirectory() as scratch_name:
            scratch = Path(scratch_name)
            (scratch / "home").mkdir()
            environment = dict(os.environ, HOME=str(scratch / "home"), GIT_CONFIG_NOSYSTEM="1")
            for name in ("GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME",
                         "GIT_COMMITTER_EMAIL", "EMAIL", "XDG_CONFIG_HOME"):
                environment.pop(name, None)
            run(["git", "init", "-q", "clone"], scratch, environment)
            if before:
                run(["git", "config", "--global", "user.name", before[0]], scratch, environment)
                run(["git", "config", "--global", "user.email", before[1]], scratch,
                    environment)
            got = run(["bash", "-e", "-c", identity], scratch / "clone", environment)
            after = tuple(run(["git", "config", key], scratch / "clone", environment).stdout
                          .strip() for key in ("user.name", "user.email"))
            expected = before or ("The rpsls developers", "rpsls@example.invalid")
            local = run(["git", "config", "--local", "--list"], scratch / "clone",
                        environment).stdout
            if got.returncode != 0 or after != expected or (before and "user." in local):
                failures.append("the new version's git lines, with %s set before: status %d, "
                                "identity %r, the clone's own configuration %r"
                                % (before or "nothing", got.returncode, after, local))


def main():
    source = Path(sys.argv[1]).resolve()
    failures = []
    # The keyrings lie in a short folder of their own: gpg-agent's sockets, which lie in a keyring
    # where /run/user has no folder for the user, take a path of 107 characters at most.
    with tempfile.TemporaryDirectory(prefix="rpsls-", dir="/tmp") as keyrings:
        check_release(source, Path(keyrings), failures)
    check_small_tools(source, failures)
    check_doc_commands(source, failures)
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("ok: tools/release refuses every wrong start at once, changing nothing; the small "
              "tools fail on a missing input; tools/doc-commands refuses every block that it "
              "cannot run")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
