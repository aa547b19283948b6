#!/usr/bin/env python3
"""End-to-end checks of the built game, run through pipes.

Usage: play.py CASE|all [--platform native|windows] -- COMMAND...
       play.py --list [--platform native|windows]     the cases that hold on that platform

COMMAND starts the game (for a cross build, the emulator and the executable). The platform
names what the C runtime underneath does differently: on Windows a text stream writes every
line feed as CR LF, Ctrl-Z ends the input, and rand() is the Microsoft C runtime's.
"""

import argparse
import contextlib
import ctypes
import os
import random
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ESC = "\x1b"
RESET = ESC + "[0m"
GESTURES = {1: "Rock", 2: "Paper", 3: "Scissors", 4: "Lizard", 5: "Spock"}
NAME_NUMBER = {name: number for number, name in GESTURES.items()}
BEATS = {1: {3, 4}, 2: {1, 5}, 3: {2, 4}, 4: {2, 5}, 5: {1, 3}}
VALUE_PATTERNS = {"{number}": r"(-?\d+)", "{gesture}": "(" + "|".join(GESTURES.values()) + ")"}


class Message:
    """One message of the game, with {number} or {gesture} where a value goes: `text(values)`
    gives its bytes, `pattern` matches it with any values."""

    def __init__(self, template, colour=None, line=True):
        self.template = (ESC + "[%dm" % colour if colour else "") + template
        if colour:
            self.template += RESET
        if line:
            self.template += "\n"
        pieces = re.split(r"(\{number\}|\{gesture\})", self.template)
        self.pattern = re.compile("".join(VALUE_PATTERNS.get(piece) or re.escape(piece)
                                          for piece in pieces))

    def text(self, *values):
        pieces = iter(re.split(r"\{number\}|\{gesture\}", self.template))
        return next(pieces) + "".join(str(value) + piece for value, piece in zip(values, pieces))


RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN = 31, 32, 33, 34, 35, 36
WELCOME = Message("Welcome to Rock, Paper, Scissors, Lizard, Spock!", GREEN)
TARGET_PROMPT = Message("How many wins to declare the overall winner? (e.g., 3): ", line=False)
HEADER = Message("\nRound {number}", CYAN)
MENU = Message("1. Rock\n2. Paper\n3. Scissors\n4. Lizard\n5. Spock")
CHOICE_PROMPT = Message("Enter your choice (1-5): ", line=False)
INVALID = Message("Invalid choice. Please choose a number between 1 and 5.", RED)
USER_CHOSE = Message("You chose: {gesture}", BLUE)
COMPUTER_CHOSE = Message("Computer chose: {gesture}", MAGENTA)
TIE = Message(" " * 35 + "It's a tie!", YELLOW)
USER_ROUND = Message(" " * 36 + "You win this round!", GREEN)
COMPUTER_ROUND = Message(" " * 38 + "Computer wins this round!", RED)
SCORE = Message("Score: You {number} - {number} Computer", CYAN)
USER_SERIES = Message(" " * 18 + "Congratulations! You won the series!", GREEN)
COMPUTER_SERIES = Message(" " * 20 + "Computer won the series. Better luck next time!", RED)
PLAY_AGAIN_PROMPT = Message("Do you want to play another round? (y/n): ", line=False)
FINAL_SCORE = Message("Thanks for playing! Final Score: You {number} - {number} Computer", GREEN)
MESSAGES = [WELCOME, TARGET_PROMPT, HEADER, MENU, CHOICE_PROMPT, INVALID, USER_CHOSE,
            COMPUTER_CHOSE, TIE, USER_ROUND, COMPUTER_ROUND, SCORE, USER_SERIES, COMPUTER_SERIES,
            PLAY_AGAIN_PROMPT, FINAL_SCORE]
ANY_MESSAGE = re.compile("|".join(message.pattern.pattern for message in MESSAGES))

# Wine's own loader, the Linux process that runs the game, can fail in glibc's exit code after
# the game has ended (seen once in some 5,000 runs), and its status then is 127, not the game's.
# A case that meets it is run again, and says so.
WINE_EXIT_FAULT = "Inconsistency detected by ld.so: dl-fini.c"
ATTEMPTS_AFTER_WINE_FAULT = 2

# How long a run may go without answering before it is taken to be waiting for ever: a guard
# against a hang, far beyond what a run takes under valgrind or Wine on a small, busy machine,
# and no measure of speed. A game that must end by itself is given as long; no check here asks
# a run to be quick.
HANG_GUARD = 120.0
# How often a check whose runs met two seconds of the clock starts them again.
ATTEMPTS = 10
# What play.py exits with when every case it was asked for cannot run here.
SKIPPED = 77


class Failure(Exception):
    pass


class Skip(Exception):
    pass


# What the game says on standard error when a stream fails, the system's reason last. Wine's
# reasons differ from Linux's, so on Windows any reason will do.
REASONS = {"native": {"full": "No space left on device", "closed": "Bad file descriptor",
                      "directory": "Is a directory", "too large": "File too large",
                      "no data yet": "Resource temporarily unavailable"}}


def failure_line(kind, cause, platform):
    reason = REASONS.get(platform, {}).get(cause)
    return re.compile("rpsls: %s error: %s\n" % (kind, re.escape(reason) if reason else ".+"))


def check_end(status, errors, platform, expected_status=0, expected_line=None):
    """How a run ended: its exit status, and its standard error, which is empty after a normal
    ending or else the one line `expected_line`. Wine may write lines of its own there, so on
    Windows only the game's lines count."""
    if status != expected_status:
        raise Failure("exit status %d, expected %d; standard error: %r"
                      % (status, expected_status, errors))
    text = from_wire(errors, platform)
    if platform == "windows":
        text = "".join(line for line in text.splitlines(True) if line.startswith("rpsls:"))
    if expected_line is None and text:
        raise Failure("standard error after a normal ending: %r" % text)
    if expected_line is not None and not expected_line.fullmatch(text):
        raise Failure("standard error %r, expected one line %r" % (text, expected_line.pattern))


def from_wire(data, platform):
    """The game's bytes as text with "\\n" line ends; on Windows every line feed must come as
    CR LF, and no CR without one."""
    if platform == "windows":
        if re.search(rb"(?<!\r)\n|\r(?!\n)", data):
            raise Failure("a line feed without its carriage return: %r" % data)
        data = data.replace(b"\r\n", b"\n")
    return data.decode("latin-1")


class Game:
    """The game under test, answered prompt by prompt through pipes."""

    def __init__(self, command, platform):
        self.platform = platform
        # A file, not a pipe, so that however much is written there the game never waits on it.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors)
        self.received = b""  # raw bytes, so that a CR LF split between two reads stays whole
        self.pending = ""

    def _receive(self):
        """Waits for more output; False once the output has ended."""
        ready, _, _ = select.select([self.process.stdout], [], [], HANG_GUARD)
        if not ready:
            raise Failure("waited %.0f s for output; have %r" % (HANG_GUARD, self.pending))
        chunk = os.read(self.process.stdout.fileno(), 65536)
        self.received += chunk
        whole = len(self.received) - (1 if self.received.endswith(b"\r") and chunk else 0)
        self.pending += from_wire(self.received[:whole], self.platform)
        self.received = self.received[whole:]
        return bool(chunk)

    def expect(self, text):
        """Checks that `text` comes next, failing as soon as the output departs from it."""
        while len(self.pending) < len(text) and text.startswith(self.pending):
            if not self._receive():
                raise Failure("output ended early; expected %r, have %r" % (text, self.pending))
        got, self.pending = self.pending[:len(text)], self.pending[len(text):]
        if got != text:
            raise Failure("expected %r, got %r" % (text, got))

    def expect_line(self, message):
        """Reads the next line, up to its RESET and line feed, as `message`; gives its values."""
        end = RESET + "\n"
        while end not in self.pending:
            if not self._receive():
                raise Failure("output ended inside a line: %r" % self.pending)
        line, self.pending = self.pending.split(end, 1)
        match = message.pattern.fullmatch(line + end)
        if not match:
            raise Failure("expected %r, got %r" % (message.template, line + end))
        return match.groups()

    def answer(self, text):
        self.process.stdin.write(text.encode("ascii"))
        self.process.stdin.flush()

    def finish(self):
        self.process.stdin.close()
        while self._receive():
            pass
        status = self.process.wait(timeout=HANG_GUARD)
        if self.pending:
            raise Failure("unexpected output after the final score: %r" % self.pending)
        self.check_ending(status)

    def check_ending(self, status):
        """A normal ending: status 0 and nothing on standard error."""
        self.errors.seek(0)
        errors = self.errors.read()
        check_end(status, errors, self.platform)


def run(command, platform, input_bytes=None, status=0, error=None, **streams):
    """Runs the game to its end on the given input and gives its output as text, once its exit
    status is `status` and its standard error is empty, or the one line that `error` matches."""
    result = subprocess.run(command, input=input_bytes, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=HANG_GUARD, **streams)
    check_end(result.returncode, result.stderr, platform, status, error)
    return from_wire(result.stdout, platform)


def check_only_messages(output):
    at, last = 0, ""
    while at < len(output):
        match = ANY_MESSAGE.match(output, at)
        if not match:
            raise Failure("text outside the messages at %d: %r" % (at, output[at:at + 80]))
        at, last = match.end(), match.group(0)
    if output.count("Thanks for playing!") != 1 or not FINAL_SCORE.pattern.fullmatch(last):
        raise Failure("the output does not end with the final score: %r" % output[-120:])


def computer_gestures(output):
    return [NAME_NUMBER[name] for name in COMPUTER_CHOSE.pattern.findall(output)]


def start(command, platform, target):
    """Starts the game and answers the target prompt once it is on the pipe."""
    game = Game(command, platform)
    game.expect(WELCOME.text() + TARGET_PROMPT.text())
    game.answer("%d\n" % target)
    return game


def round_result(choice, computer, tallies):
    """The result line of a round, with the winner's tally raised."""
    if choice == computer:
        return TIE.text()
    winner = 0 if computer in BEATS[choice] else 1
    tallies[winner] += 1
    return (USER_ROUND, COMPUTER_ROUND)[winner].text()


def round_start(round_number):
    return HEADER.text(round_number) + MENU.text() + CHOICE_PROMPT.text()


def play_round(game, round_number, choice, tallies):
    """Plays one round with a valid choice, checking every line against the computer's gesture."""
    game.expect(round_start(round_number))
    game.answer("%d\n" % choice)
    game.expect(USER_CHOSE.text(GESTURES[choice]))
    (computer,) = game.expect_line(COMPUTER_CHOSE)
    game.expect(round_result(choice, NAME_NUMBER[computer], tallies))
    game.expect(SCORE.text(*tallies))


def case_interactive(command, platform):
    """A whole series of 3 wins, every prompt on the pipe before its answer is written."""
    picks = random.Random(7)
    game = start(command, platform, 3)
    tallies = [0, 0]
    round_number = 0
    for _ in range(200):
        round_number += 1
        if picks.random() < 0.2:
            game.expect(round_start(round_number))
            game.answer(picks.choice(["0\n", "6\n", "-4\n", "rock\n"]))
            game.expect(INVALID.text())
            continue
        play_round(game, round_number, picks.randint(1, 5), tallies)
        if max(tallies) >= 3:
            game.expect((USER_SERIES if tallies[0] > tallies[1] else COMPUTER_SERIES).text())
            break
        game.expect(PLAY_AGAIN_PROMPT.text())
        game.answer(picks.choice(["y\n", "Y\n", "yes\n"]))
    else:
        raise Failure("no side reached 3 wins in 200 rounds")
    game.expect(FINAL_SCORE.text(*tallies))
    game.finish()


def case_declined(command, platform):
    """Answering "n" ends the series with the final score, and the game then exits by itself
    while its input stays open, as at a terminal where the player types nothing more."""
    game = start(command, platform, 5)
    tallies = [0, 0]
    play_round(game, 1, 2, tallies)
    game.expect(PLAY_AGAIN_PROMPT.text())
    game.answer("n\n")
    game.expect(FINAL_SCORE.text(*tallies))
    try:
        game.process.wait(timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        game.process.kill()
        game.process.communicate()
        raise Failure("still running %.0f s after the final score, with its input open"
                      % HANG_GUARD)
    game.finish()


def case_end_of_input(command, platform):
    """End of input at each of the three prompts ends with the final score and status 0."""
    opening = WELCOME.text() + TARGET_PROMPT.text()
    at_target = run(command, platform, b"")
    if at_target != opening + FINAL_SCORE.text(0, 0):
        raise Failure("at the target prompt: %r" % at_target)
    at_choice = run(command, platform, b"3\n")
    if at_choice != opening + round_start(1) + FINAL_SCORE.text(0, 0):
        raise Failure("at the choice prompt: %r" % at_choice)
    game = start(command, platform, 3)
    tallies = [0, 0]
    play_round(game, 1, 4, tallies)
    game.expect(PLAY_AGAIN_PROMPT.text())
    game.process.stdin.close()
    game.expect(FINAL_SCORE.text(*tallies))
    game.finish()


def case_later_reader(command, platform):
    """A reader after the game on the same input file, as in `(rpsls; cat) < answers`, gets
    exactly what the game did not read: the game reads no further ahead than its answers, and
    the blank that ends a play-again word stays in the input."""
    unread = b"\t2\ny\nrest of the file\n"
    answers = b"1000\n1\nno" + unread
    with tempfile.TemporaryFile() as source:
        source.write(answers)
        source.seek(0)
        result = subprocess.run(["sh", "-c", '"$@"; cat', "sh"] + command, stdin=source,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=HANG_GUARD)
    check_end(result.returncode, result.stderr, platform)
    output = from_wire(result.stdout, platform)
    final_score = output.find("Thanks for playing!")
    end = output.find(RESET + "\n", final_score) + len(RESET + "\n")
    if final_score < 0 or end < len(RESET + "\n"):
        raise Failure("no final score: %r" % output)
    check_only_messages(output[:end])
    if output[end:] != unread.decode("ascii"):
        raise Failure("the reader after the game got %r, not %r" % (output[end:], unread))


def case_failed_stdin(command, platform):
    """Standard input that cannot be read, closed or a directory: the final score still closes
    the game, which then says why it could not read and exits with status 1."""
    for cause, stdin, preexec_fn in (("closed", None, lambda: os.close(0)),
                                     ("directory", "/", None)):
        source = os.open(stdin, os.O_RDONLY) if stdin else subprocess.DEVNULL
        try:
            output = run(command, platform, status=1, stdin=source, preexec_fn=preexec_fn,
                         error=failure_line("read", cause, platform))
        finally:
            if stdin:
                os.close(source)
        if output != WELCOME.text() + TARGET_PROMPT.text() + FINAL_SCORE.text(0, 0):
            raise Failure("with standard input %s: %r" % (cause, output))


def case_random_bytes(command, platform):
    """Random input, raw or made of likely answers, always ends with the final score."""
    source = random.Random(2026)
    words = ["1", "2", "3", "4", "5", "0", "-1", "7", "y", "Y", "n", "yes", "99999999999", "x",
             "+", "-", " ", "\n", "\t", "\r"]
    inputs = [bytes(source.randrange(256) for _ in range(source.randrange(1, 400)))
              for _ in range(10)]
    inputs += ["".join(source.choice(words) + source.choice(" \n") for _ in range(200)).encode()
               for _ in range(10)]
    for data in inputs:
        check_only_messages(run(command, platform, data))


def case_broken_stdout(command, platform):
    """Output that cannot be written, on a full disk or closed, ends the game before it reads an
    answer: it says why on standard error and exits with status 1.

    The answers come from a file whose read position the game shares with this script, so once
    the game has ended the position shows how far it read.
    """
    answers = b"2000000000\n" + b"1\ny\n" * 1000 + b"2\nn"
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as errors:
        source.write(answers)
        for cause, stdout, close_stdout in (("full", "/dev/full", False),
                                            ("closed", os.devnull, True)):
            source.seek(0)
            errors.seek(0)
            errors.truncate()
            with open(stdout, "wb") as sink:
                status = subprocess.run(
                    command, stdin=source, stdout=sink, stderr=errors, timeout=HANG_GUARD,
                    preexec_fn=(lambda: os.close(1)) if close_stdout else None).returncode
            errors.seek(0)
            check_end(status, errors.read(), platform, 1, failure_line("write", cause, platform))
            if source.tell() != 0:
                raise Failure("with standard output %s the game read %d bytes of its answers"
                              % (cause, source.tell()))


def start_together(command, platform, count):
    """Starts `count` runs at once, just after a second of the clock begins, and waits for their
    welcome lines; the game seeds before it writes its welcome line. Gives the runs and the
    seconds in which they can have read the clock, from the start's to the last welcome's."""
    time.sleep(1.01 - time.time() % 1)
    first = int(time.time())
    games = [Game(command, platform) for _ in range(count)]
    for game in games:
        game.expect(WELCOME.text())
    return games, range(first, int(time.time()) + 1)


def play_to_end(game, answers):
    """Sends all the answers and gives the rest of the output once the game has ended."""
    rest, _ = game.process.communicate(answers, timeout=HANG_GUARD)
    game.check_ending(game.process.returncode)
    return game.pending + from_wire(game.received + rest, game.platform)


def case_same_second(command, platform):
    """Two runs that read the clock in the same second draw the same computer gestures. Two runs
    start at once; where their gestures differ, their start must have spanned two seconds of the
    clock, each run drawing its own second's gestures, and they start again."""
    answers = b"1000\n" + b"1\ny\n" * 30 + b"1\nn\n"
    for _ in range(ATTEMPTS):
        games, seconds = start_together(command, platform, 2)
        gestures = [computer_gestures(play_to_end(game, answers)) for game in games]
        if [len(drawn) for drawn in gestures] != [31, 31]:
            raise Failure("expected 31 played rounds in each run: %r" % gestures)
        if gestures[0] == gestures[1]:
            return
        seeds = [seed_among(seconds, drawn, platform) for drawn in gestures]
        if len(seconds) == 1 or None in seeds or seeds[0] == seeds[1]:
            raise Failure("two runs started in the seconds %s drew different gestures, not each "
                          "a second's of its start (%r): %r" % (list(seconds), seeds, gestures))


def case_sigpipe(command, platform):
    """The reader of the output going away ends the game at its next write by SIGPIPE, without
    the final score or a word on standard error, as in `rpsls | head -c1` (status 141 in a
    shell)."""
    errors = tempfile.TemporaryFile()
    game = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=errors)
    game.stdout.read(1)
    game.stdout.close()
    try:
        game.stdin.write(b"1000\n" + b"1\ny\n" * 1000)
        game.stdin.close()
    except BrokenPipeError:
        pass
    status = game.wait(timeout=HANG_GUARD)
    errors.seek(0)
    check_end(status, errors.read(), platform, -signal.SIGPIPE)


def capped_at(limit):
    """For preexec_fn: the game's output files may grow to `limit` bytes, and a write beyond
    that is refused with "File too large" instead of ending the game by SIGXFSZ."""
    def cap():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return cap


@contextlib.contextmanager
def folder_input():
    """A folder opened for reading, as standard input that every read fails on."""
    folder = os.open("/", os.O_RDONLY)
    try:
        yield folder
    finally:
        os.close(folder)


def run_capped(command, platform, limit, stdin, status, error, answers=b""):
    """Runs the game with its output a file capped at `limit` bytes and checks how it ended;
    with stdin PIPE, `answers` are written and the pipe stays open, so a game that reads on
    instead of ending would wait for ever. Gives the number of bytes written."""
    with tempfile.TemporaryFile() as sink, tempfile.TemporaryFile() as errors:
        game = subprocess.Popen(command, stdin=stdin, stdout=sink, stderr=errors,
                                preexec_fn=capped_at(limit))
        try:
            if answers:
                # The game may have ended, rightly, before the answers arrive.
                with contextlib.suppress(BrokenPipeError):
                    game.stdin.write(answers)
                    game.stdin.flush()
            game.wait(timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            raise Failure("still running %.0f s after its output was refused, with its input "
                          "open" % HANG_GUARD)
        finally:
            if game.stdin:
                with contextlib.suppress(BrokenPipeError):
                    game.stdin.close()
        errors.seek(0)
        check_end(game.returncode, errors.read(), platform, status, error)
        return os.fstat(sink.fileno()).st_size


def limit_inside(prompt, possible_openings):
    """A size limit that falls inside `prompt` after whichever of the openings comes before it:
    every opening fits, and no whole prompt does."""
    limit = max(len(opening) for opening in possible_openings) + 1
    if limit >= min(len(opening) for opening in possible_openings) + len(prompt):
        raise Failure("no one limit falls inside %r after all of %r" % (prompt, possible_openings))
    return limit


def case_refused_prompt(command, platform):
    """Output refused inside a prompt, as a file reaches its size limit or a disk fills, at each
    of the three prompts: the game reads no answer, so it ends by itself though its input stays
    open, leaves a file's read position where it was before that prompt, and names the write's
    reason, "File too large", even where the input would have failed too (a folder)."""
    answers = b"2000000000\n1\ny\n" + b"1\ny\n" * 20
    opening = WELCOME.text()
    round_opening = opening + TARGET_PROMPT.text() + round_start(1)[:-len(CHOICE_PROMPT.text())]
    played_openings = []
    for computer in GESTURES:
        tallies = [0, 0]
        played_openings.append(
            round_opening + CHOICE_PROMPT.text() + USER_CHOSE.text("Rock")
            + COMPUTER_CHOSE.text(GESTURES[computer]) + round_result(1, computer, tallies)
            + SCORE.text(*tallies))
    error = failure_line("write", "too large", platform)
    for prompt, openings, read_before, folder_too in (
            (TARGET_PROMPT, [opening], 0, True),
            (CHOICE_PROMPT, [round_opening], len(b"2000000000"), False),
            (PLAY_AGAIN_PROMPT, played_openings, len(b"2000000000\n1"), False)):
        limit = limit_inside(prompt.text(), openings)
        where = "inside %r" % prompt.text()
        if run_capped(command, platform, limit, subprocess.PIPE, 1, error, answers) != limit:
            raise Failure("%s: not every byte before the limit was written" % where)
        with tempfile.TemporaryFile() as source:
            source.write(answers)
            source.seek(0)
            run_capped(command, platform, limit, source, 1, error)
            if source.tell() != read_before:
                raise Failure("%s: the game read up to byte %d of its answers, not %d"
                              % (where, source.tell(), read_before))
        if folder_too:
            with folder_input() as folder:
                run_capped(command, platform, limit, folder, 1, error)


def case_read_error_after_number(command, platform):
    """A read that fails with an error just past an answer, here a non-blocking pipe with no more
    data yet: past a number, which is left unplayed, or while a refused answer's line is dropped,
    which is then not refused (no refusal line, no question asked again). The series ends with
    the final score and the read's reason, whatever the computer would have drawn; where the
    output is refused after that, the read is still the failure named."""
    opening = WELCOME.text() + TARGET_PROMPT.text()
    for answers, shown in ((b"1 3", opening + round_start(1)), (b"x", opening),
                           (b"99999999999 ", opening), (b"1 x", opening + round_start(1)),
                           (b"1 99999999999 ", opening + round_start(1))):
        reader, writer = os.pipe()
        try:
            os.write(writer, answers)
            os.set_blocking(reader, False)
            output = run(command, platform, status=1, stdin=reader,
                         error=failure_line("read", "no data yet", platform))
            if output != shown + FINAL_SCORE.text(0, 0):
                raise Failure("answers %r: expected %r, got %r"
                              % (answers, shown + FINAL_SCORE.text(0, 0), output))
            # Room for a few bytes more than what the failed read leaves on the screen.
            run_capped(command, platform, len(shown) + 3, reader, 1,
                       failure_line("read", "no data yet", platform))
        finally:
            os.close(reader)
            os.close(writer)


def case_first_failure(command, platform):
    """A failed read, then a refused final score: the game names the read, which came first."""
    with folder_input() as folder:
        run_capped(command, platform, len(WELCOME.text() + TARGET_PROMPT.text()), folder, 1,
                   failure_line("read", "directory", platform))


def case_failure_line_in_one_write(command, platform):
    """The failure line leaves in one write(2), so that games sharing a standard error never mix
    their lines; strace shows the game's writes."""
    strace = shutil.which("strace")
    if not strace:
        raise Skip("strace is not installed")
    with tempfile.NamedTemporaryFile("r") as log, open("/dev/full", "wb") as full:
        traced = [strace, "-f", "-qq", "-s", "200", "-e", "trace=write", "-e", "signal=none",
                  "-o", log.name]
        # LeakSanitizer, in a sanitized build, cannot run under ptrace.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        result = subprocess.run(traced + command, stdin=subprocess.DEVNULL, stdout=full,
                                stderr=subprocess.PIPE, timeout=HANG_GUARD,
                                env=dict(os.environ, ASAN_OPTIONS=asan))
        check_end(result.returncode, result.stderr, platform, 1,
                  failure_line("write", "full", platform))
        to_stderr = [line for line in log if re.search(r"\bwrite\(2, ", line)]
    expected = '"%s\\n", %d' % ("rpsls: write error: No space left on device",
                                 len(result.stderr))
    if len(to_stderr) != 1 or expected not in to_stderr[0]:
        raise Failure("the failure line went out as %r" % to_stderr)


def glibc_gestures(seed, count):
    """The gestures that rand() % 5 + 1 gives after srand(seed), from glibc itself."""
    libc = ctypes.CDLL("libc.so.6")
    libc.srand(ctypes.c_uint(seed))
    return [libc.rand() % 5 + 1 for _ in range(count)]


def msvcrt_gestures(seed, count):
    """The same from the Microsoft C runtime's generator: a 32-bit linear congruential state,
    of which rand() gives bits 16 to 30."""
    state, gestures = seed, []
    for _ in range(count):
        state = (state * 214013 + 2531011) % 2**32
        gestures.append(((state >> 16) & 0x7FFF) % 5 + 1)
    return gestures


GENERATORS = {"native": glibc_gestures, "windows": msvcrt_gestures}


def seed_among(seconds, drawn, platform):
    """The second among `seconds` whose low 32 bits, as the seed, give the gestures `drawn`."""
    for second in seconds:
        if GENERATORS[platform](second % 2**32, len(drawn)) == drawn:
            return second
    return None


def case_draws(command, platform):
    """The computer's gestures are the platform's rand() % 5 + 1, seeded once with the clock's
    second at its start, one draw per played round and none for a refused answer.

    The gestures must be those of a second between the start and the welcome line, and the
    answers come only once that span has passed, so that a seed taken later cannot pass. A run
    whose start fitted within one second settles it; one that spanned two is consistent with
    either and starts again, so that a seed one second off fails wherever a start fits within a
    second and no start has to.
    """
    rounds = 240
    answers = "2000000000\n"
    for index in range(rounds):
        answers += "0\n" if index % 7 == 3 else ""  # refused, so nothing is drawn
        answers += "%d\n%s\n" % (index % 5 + 1, "y" if index + 1 < rounds else "n")
    for _ in range(ATTEMPTS):
        (game,), seconds = start_together(command, platform, 1)
        time.sleep(max(0.0, seconds[-1] + 1.05 - time.time()))
        drawn = computer_gestures(play_to_end(game, answers.encode("ascii")))
        if seed_among(seconds, drawn, platform) is None:
            expected = GENERATORS[platform](seconds[0] % 2**32, rounds)
            first = next((at for at, pair in enumerate(zip(drawn, expected)) if pair[0] != pair[1]),
                         min(len(drawn), len(expected)))
            raise Failure("%d gestures drawn, %d expected, the seed of no second from %d to %d; "
                          "against the first, they part at round %d: %r against %r"
                          % (len(drawn), len(expected), seconds[0], seconds[-1], first + 1,
                             drawn[first:first + 8], expected[first:first + 8]))
        if len(seconds) == 1:
            return


def case_ctrl_z(command, platform):
    """A Ctrl-Z byte ends the input, as the Windows C runtime's text mode reads it: the answers
    behind it are never read, and the series ends with the final score."""
    output = run(command, platform, b"1000\n1\ny\n\x1a2\ny\n3\ny\n4\nn\n")
    computer = computer_gestures(output)
    if len(computer) != 1:
        raise Failure("expected one played round before the Ctrl-Z: %r" % output)
    tallies = [0, 0]
    result = round_result(1, computer[0], tallies)
    expected = (WELCOME.text() + TARGET_PROMPT.text() + round_start(1)
                + USER_CHOSE.text("Rock") + COMPUTER_CHOSE.text(GESTURES[computer[0]]) + result
                + SCORE.text(*tallies) + PLAY_AGAIN_PROMPT.text() + round_start(2)
                + FINAL_SCORE.text(*tallies))
    if output != expected:
        raise Failure("expected %r, got %r" % (expected, output))


# Every case, with the platforms it holds on.
BOTH = ("native", "windows")
CASES = {
    "interactive": (case_interactive, BOTH),
    "declined": (case_declined, BOTH),
    "end_of_input": (case_end_of_input, BOTH),
    "later_reader": (case_later_reader, ("native",)),
    "failed_stdin": (case_failed_stdin, BOTH),
    "random_bytes": (case_random_bytes, BOTH),
    "broken_stdout": (case_broken_stdout, BOTH),
    "same_second": (case_same_second, BOTH),
    "draws": (case_draws, BOTH),
    "sigpipe": (case_sigpipe, ("native",)),
    "refused_prompt": (case_refused_prompt, ("native",)),
    "read_error_after_number": (case_read_error_after_number, ("native",)),
    "first_failure": (case_first_failure, ("native",)),
    "failure_line_in_one_write": (case_failure_line_in_one_write, ("native",)),
    "ctrl_z": (case_ctrl_z, ("windows",)),
}


def main():
    if sys.argv[1:2] == ["--list"]:
        lister = argparse.ArgumentParser(prog="play.py --list")
        lister.add_argument("--platform", choices=BOTH, default="native")
        platform = lister.parse_args(sys.argv[2:]).platform
        print("\n".join(name for name, (_, platforms) in CASES.items() if platform in platforms))
        return 0
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("case", choices=sorted(CASES) + ["all"])
    parser.add_argument("--platform", choices=BOTH, default="native")
    parser.add_argument("command", nargs="+")
    arguments = parser.parse_args()
    names = [name for name, (_, platforms) in CASES.items()
             if arguments.case in ("all", name) and arguments.platform in platforms]
    if not names:
        print("FAIL %s: not a case for %s" % (arguments.case, arguments.platform))
        return 1
    failed = skipped = 0
    for name in names:
        for attempt in range(1, ATTEMPTS_AFTER_WINE_FAULT + 2):
            try:
                CASES[name][0](arguments.command, arguments.platform)
                print("ok %s" % name)
                break
            except Skip as reason:
                print("skip %s: %s" % (name, reason))
                skipped += 1
                break
            except (Failure, subprocess.SubprocessError) as failure:
                if (arguments.platform == "windows" and WINE_EXIT_FAULT in str(failure)
                        and attempt <= ATTEMPTS_AFTER_WINE_FAULT):
                    print("again %s: Wine's loader failed as a game run ended: %s"
                          % (name, failure))
                    continue
                print("FAIL %s: %s" % (name, failure))
                failed += 1
                break
    if failed:
        return 1
    return SKIPPED if skipped == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())
