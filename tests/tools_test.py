#!/usr/bin/env python3
"""The maintainer's tools refuse a wrong start at once and leave their user's files as they were.

tools/release runs in a throwaway checkout that holds what it reads before it builds (tools/,
cmake/, debian/) and a file of the user's that git does not track; each case makes one mistake,
and tools/release must refuse it with its words and its status before it makes anything: no DIR,
no folder in TMPDIR, the checkout unchanged. The checkout is a git one where git is installed;
the cases that reach the changelog need dpkg-parsechangelog (dpkg-dev), the git case git, the key
cases gpg: where one is missing (a machine with a group's install line alone, or a packager's
build) those cases are left out and the test says so, and the others run. tools/build-record and
tools/no-cmake-warning must fail on a missing input, and tools/render-guide must write where its
caller stands. tools/doc-commands, in a copy of the documents with one fault planted in each,
must refuse every block that it cannot run or mark (where /usr/bin/python3 has markdown_it), and
the guide's lines for a new version must give git an identity where it has none and keep one
that is set.

Usage: tools_test.py SOURCE_DIR
"""

import os
import re
import shutil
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
    """Every path below folder with its mode and contents, git's own data aside."""
    found = {}
    for path in sorted(Path(folder).rglob("*")):
        if ".git" in path.relative_to(folder).parts:
            continue
        found[str(path.relative_to(folder))] = (path.lstat().st_mode, path.read_bytes()
                                                if path.is_file() else b"")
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


# What tools/release --sign asks for before it tries the key.
SIGNING = {"gpg", "gpgconf", "gpg-connect-agent", "gpgv", "debsign", "dscverify"}
# The cases that reach the changelog, and what they need beyond what every case needs: "room" is
# the room that tools/release asks of TMPDIR, which a builder's disk may lack.
NEEDS = {
    "an UNRELEASED entry": {"dpkg-parsechangelog", "room"},
    "an entry in another name": {"dpkg-parsechangelog", "room"},
    "a version with a Debian revision": {"dpkg-parsechangelog", "room"},
    "an uncommitted mode change": {"dpkg-parsechangelog", "git", "room"},
    "--sign with an unknown key": {"dpkg-parsechangelog", "room"} | SIGNING,
    "--sign with an expired key": {"dpkg-parsechangelog", "room"} | SIGNING,
    "--sign with a key whose secret part is missing": {"dpkg-parsechangelog", "room"} | SIGNING,
}


def release_cases():
    """(name, arguments, environment changes, checkout change, status, words)."""
    return [
        ("--help", ["--help"], {}, None, 0, "usage: tools/release [--verbose] [--sign KEY] DIR"),
        ("an unknown option", ["--sing", "{out}"], {}, None, 2, "no option --sing"),
        ("no DIR", [], {}, None, 2, "usage: tools/release [--verbose] [--sign KEY] DIR"),
        ("--sign without a KEY", ["--sign"], {}, None, 2, "--sign takes a KEY"),
        ("TMPDIR missing", ["{out}"], {"TMPDIR": "{scratch}/missing"}, None, 1,
         "(TMPDIR) is not a folder that you can write in"),
        ("TMPDIR with a blank", ["{out}"], {"TMPDIR": "{scratch}/a blank"}, None, 1,
         "has a character other than letters"),
        ("DIR in the source tree", ["{checkout}/out"], {}, None, 1,
         "lies in the source tree"),
        ("TMPDIR in the source tree", ["{out}"], {"TMPDIR": "{checkout}/debian"}, None, 1,
         "lies in the source tree"),
        ("DIR not empty", ["{scratch}/full"], {}, None, 1, "is not empty"),
        ("DIR a file", ["{scratch}/file"], {}, None, 1, "is not a folder"),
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
        ("an uncommitted mode change", ["{out}"], {},
         lambda folder: os.chmod(folder / "debian" / "control", 0o755), 1,
         "the checkout differs from commit"),
    ]


def key_cases(keyrings):
    """Keys that gpg cannot sign with, in keyrings made here: the release must refuse each with
    gpg's reason, and leave no gpg-agent of its own running."""
    gpg = ["gpg", "--batch", "--quiet", "--passphrase", ""]
    full, public = keyrings / "full", keyrings / "public"
    for home in (full, public):
        home.mkdir(mode=0o700)
    made = dict(os.environ, GNUPGHOME=str(full))
    for name, expiry in (("Signer <signer@example.invalid>", "1d"),
                         ("Expired <expired@example.invalid>", "seconds=1")):
        subprocess.run(gpg + ["--quick-gen-key", name, "ed25519", "sign", expiry], env=made,
                       check=True, stderr=subprocess.DEVNULL)
    exported = subprocess.run(["gpg", "--batch", "--export", "signer@example.invalid"], env=made,
                              check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(gpg + ["--import"], input=exported, check=True, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, GNUPGHOME=str(public)))
    for home in (full, public):
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], check=True,
                       env=dict(os.environ, GNUPGHOME=str(home)))
    time.sleep(1.5)  # until the expired key's second has passed
    return [
        ("--sign with an unknown key", ["--sign", "nobody@example.invalid", "{out}"],
         {"GNUPGHOME": str(full)}, None, 1,
         "gpg cannot sign with the key nobody@example.invalid: gpg: skipped"),
        ("--sign with an expired key", ["--sign", "expired@example.invalid", "{out}"],
         {"GNUPGHOME": str(full)}, None, 1, "Unusable secret key"),
        ("--sign with a key whose secret part is missing",
         ["--sign", "signer@example.invalid", "{out}"], {"GNUPGHOME": str(public)}, None, 1,
         "gpg cannot sign with the key signer@example.invalid: gpg: skipped "
         "\"signer@example.invalid\": No secret key"),
    ]


def room_asked(source):
    """The bytes that tools/release asks of a TMPDIR that DIR shares, as its script states them."""
    script = (source / "tools" / "release").read_text()
    work, out = (int(re.search(r"\b%s=(\d+)" % name, script).group(1))
                 for name in ("work_room", "out_room"))
    return (work + out) * 2**20


def agent_running(environment):
    if "GNUPGHOME" not in environment:
        return False
    answer = subprocess.run(["gpg-connect-agent", "--no-autostart", "GETINFO pid", "/bye"],
                            env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, check=False).stdout
    return answer.startswith("D ")


def check_release(source, keyrings, failures):
    is_root = hasattr(os, "geteuid") and os.geteuid() == 0
    cases = release_cases()
    if all(shutil.which(tool) for tool in SIGNING):
        cases += key_cases(keyrings)
    has = {"room": shutil.disk_usage(tempfile.gettempdir()).free >= room_asked(source)}
    missing = {tool for needed in NEEDS.values() for tool in needed
               if not has.get(tool, shutil.which(tool))}
    if missing:
        print("(no %s here: these cases are left out: %s)" % (
            " or ".join(sorted(missing)),
            "; ".join(name for name, needed in NEEDS.items() if needed & missing)))
        cases = [case for case in cases if not NEEDS.get(case[0], set()) & missing]
    if not is_root:
        cases.append(("TMPDIR not writable", ["{out}"], {"TMPDIR": "{scratch}/read-only"}, None,
                      1, "(TMPDIR) is not a folder that you can write in"))
    for name, arguments, changes, change, status, words in cases:
        with tempfile.TemporaryDirectory() as scratch_name:
            scratch = Path(scratch_name)
            checkout = scratch / "checkout"
            checkout.mkdir()
            make_checkout(source, checkout, with_git="git" not in missing)
            (scratch / "temporary").mkdir()
            (scratch / "a blank").mkdir()
            (scratch / "read-only").mkdir(mode=0o555)
            (scratch / "full").mkdir()
            (scratch / "full" / "mine").write_text("the user's\n")
            (scratch / "file").write_text("the user's\n")
            if change:
                change(checkout)
            # The user's own file, which git does not track.
            (checkout / "build" / "notes").write_text("the user's notes\n")
            places = {"out": str(scratch / "out"), "scratch": str(scratch),
                      "checkout": str(checkout)}
            # A keyring is the case's own, or none.
            environment = {key: value for key, value in os.environ.items()
                           if key != "GNUPGHOME"}
            environment["TMPDIR"] = str(scratch / "temporary")
            environment.update({key: value.format(**places) for key, value in changes.items()})
            before = snapshot(scratch)
            got = run([str(checkout / "tools" / "release")] +
                      [argument.format(**places) for argument in arguments],
                      checkout, environment)
            said = " ".join((got.stdout + got.stderr).split())
            if got.returncode != status or words not in said:
                failures.append("tools/release, %s: status %d, expected %d with %r: %r"
                                % (name, got.returncode, status, words, said[-600:]))
            if agent_running(environment):
                failures.append("tools/release, %s: left a gpg-agent running" % name)
            after = snapshot(scratch)
            if after != before:
                changed = sorted(set(before.items()) ^ set(after.items()))
                failures.append("tools/release, %s: changed %s" % (
                    name, sorted({path for path, _ in changed})))
    if is_root:
        print("(as root, who can write anywhere: no case of a TMPDIR that cannot be written)")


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
]


def check_doc_commands(source, failures):
    if subprocess.run(["/usr/bin/python3", "-c", "import markdown_it"], check=False,
                      stderr=subprocess.DEVNULL).returncode:
        print("(no markdown_it for /usr/bin/python3 here: tools/doc-commands's cases are left "
              "out)")
        return
    documents = ("README.md", "doc/DEVELOPING.md", "bench/README.md", ".ci/README.md",
                 "debian/README.source", "doc/rpsls.6.in", "tools/doc-commands")
    for document, old, new, refusal in DOCUMENT_FAULTS:
        with tempfile.TemporaryDirectory() as scratch_name:
            scratch = Path(scratch_name)
            for name in documents:
                (scratch / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(source / name, scratch / name)
            text = (scratch / document).read_text()
            (scratch / document).write_text(text + new if old is None else
                                            text.replace(old, new, 1))
            got = run([str(scratch / "tools" / "doc-commands"), "check"], scratch)
            if got.returncode != 1 or refusal not in got.stderr:
                failures.append("tools/doc-commands check on %s with %r: status %d, %r"
                                % (document, new, got.returncode, got.stderr))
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
    with tempfile.TemporaryDirectory() as keyrings:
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
