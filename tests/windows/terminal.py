#!/usr/bin/env python3
"""The end of input typed in a real terminal under Wine, as the man page tells it, in an
interactive bash inside tmux:
- Ctrl-Z alone: Wine 8 (Debian 12) leaves the terminal's suspend character on, and the shell
  stops the game as a job; Wine 10 (Debian 13) reads it, and Ctrl-Z then Enter ends the series
  with the final score and status 0, as on Windows;
- after `stty susp undef`, Ctrl-Z then Enter ends it so under either.
Where Ctrl-Z then Enter ends the series, the final score stands on the line after the question's.

Usage: terminal.py -- EMULATOR... GAME   (exits 77 where tmux is missing)
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

FINAL_SCORE = "Thanks for playing! Final Score: You 0 - 0 Computer"
# The screen as tmux gives it, line by line without trailing blanks; Wine's console shows the
# colour sequences as text.
PROMPT = re.escape("How many wins to declare the overall winner? (e.g., 3):")
WAIT_SECONDS = 60


class Failure(Exception):
    pass


class Terminal:
    """One tmux server of its own, with a window running an interactive bash; neither reads the
    user's settings, and the shell keeps no history, so nothing is written into the home
    folder."""

    def __init__(self, folder):
        self.socket = os.path.join(folder, "tmux")
        self.tmux("new-session", "-d", "-x", "150", "-y", "50",
                  "env HISTFILE= bash --norc --noprofile -i")

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments],
                              check=True, stdout=subprocess.PIPE, text=True, timeout=30).stdout

    def type(self, *keys):
        self.tmux("send-keys", *keys)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-J", "-S", "-200")

    def wait_for(self, pattern, what):
        """Waits until a line of the screen matches `pattern` whole, and gives that match."""
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            found = re.search("^%s$" % pattern, self.screen(), re.MULTILINE)
            if found:
                return found
            time.sleep(0.2)
        raise Failure("%s: no line %r showed; the screen:\n%s" % (what, pattern, self.screen()))

    def start_afresh(self):
        """An empty screen and no scrollback, so that the next wait sees the next run alone."""
        self.type("clear; echo SCREEN=CLEARED", "Enter")
        self.wait_for("SCREEN=CLEARED", "the cleared screen")
        self.tmux("clear-history")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "kill-server"],
                       stderr=subprocess.DEVNULL)


def wine_major(emulator):
    """Wine's major version, from "wine-10.0 (Debian 10.0~repack-6)" or the like, asked in the
    emulator's environment."""
    version = subprocess.run(emulator + ["--version"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, check=True, timeout=60).stdout
    return int(re.match(r"wine-(\d+)", version).group(1))


def ends_the_series(terminal, marker, keys):
    """The game ended with the final score and status 0, its status shown after `marker`=. The
    Enter after Ctrl-Z ends the question's line, so the final score starts a line of its own."""
    ended = terminal.wait_for(r"%s=(\d+)" % marker, "%s, which ends the input" % keys)
    screen = terminal.screen()
    if ended.group(1) != "0" or FINAL_SCORE not in screen:
        raise Failure("%s did not end the series with the final score and status 0; the "
                      "screen:\n%s" % (keys, screen))
    if re.search(PROMPT + ".*" + re.escape(FINAL_SCORE), screen):
        raise Failure("%s left the final score on the question's line; the screen:\n%s"
                      % (keys, screen))


def main():
    if "--" not in sys.argv:
        print("usage: terminal.py -- EMULATOR... GAME", file=sys.stderr)
        return 2
    words = sys.argv[sys.argv.index("--") + 1:]
    command = " ".join(shlex.quote(word) for word in words)
    major = wine_major(words[:-1])
    if not shutil.which("tmux"):
        print("SKIP: tmux is not installed")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        terminal = Terminal(folder)
        try:
            terminal.type("%s 2>/dev/null; echo FIRST=$?" % command, "Enter")
            terminal.wait_for(PROMPT, "the game under Wine")
            terminal.type("C-z")
            if major < 10:
                terminal.wait_for("FIRST=148", "Ctrl-Z alone, which stops the job (status 148)")
                terminal.type("kill -KILL %1", "Enter")
            else:
                terminal.type("Enter")
                ends_the_series(terminal, "FIRST", "Ctrl-Z then Enter")
            terminal.start_afresh()
            terminal.type("stty susp undef; %s 2>/dev/null; echo ENDED=$?; stty susp ^Z"
                          % command, "Enter")
            terminal.wait_for(PROMPT, "the game under Wine, with no suspend character")
            terminal.type("C-z")
            terminal.type("Enter")
            ends_the_series(terminal, "ENDED", "Ctrl-Z then Enter after stty susp undef")
        except Failure as failure:
            print("FAIL: %s" % failure)
            return 1
        finally:
            terminal.close()
    print("ok: Ctrl-Z alone under Wine %d, and Ctrl-Z then Enter after stty susp undef"
          % major)
    return 0


if __name__ == "__main__":
    sys.exit(main())
