#!/usr/bin/env python3
"""End-to-end checks of the built game, run through pipes.

Usage: play.py CASE [--crlf] [--generator glibc|msvcrt] -- COMMAND...

COMMAND starts the game (for a Windows build, the emulator and the .exe). With --crlf every line
feed the game writes is expected as CR LF, as a Windows text stream writes it. --generator names
the C library whose srand and rand the game draws with: glibc's natively, the Microsoft C
runtime's on Windows.
"""

import argparse
import ctypes
import functools
import os
import random
import re
import select
import subprocess
import sys
import tempfile
import time

ESC = "\x1b"
RESET = ESC + "[0m"
GESTURES = {1: "Rock", 2: "Paper", 3: "Scissors", 4: "Lizard", 5: "Spock"}
BEATS = {1: {3, 4}, 2: {1, 5}, 3: {2, 4}, 4: {2, 5}, 5: {1, 3}}

WELCOME = ESC + "[32mWelcome to Rock, Paper, Scissors, Lizard, Spock!" + RESET + "\n"
TARGET_PROMPT = "How many wins to declare the overall winner? (e.g., 3): "
MENU = "1. Rock\n2. Paper\n3. Scissors\n4. Lizard\n5. Spock\n"
CHOICE_PROMPT = "Enter your choice (1-5): "
INVALID = ESC + "[31mInvalid choice. Please choose a number between 1 and 5." + RESET + "\n"
TIE = ESC + "[33m" + " " * 35 + "It's a tie!" + RESET + "\n"
USER_ROUND = ESC + "[32m" + " " * 36 + "You win this round!" + RESET + "\n"
COMPUTER_ROUND = ESC + "[31m" + " " * 38 + "Computer wins this round!" + RESET + "\n"
USER_SERIES = ESC + "[32m" + " " * 18 + "Congratulations! You won the series!" + RESET + "\n"
COMPUTER_SERIES = (
    ESC + "[31m" + " " * 20 + "Computer won the series. Better luck next time!" + RESET + "\n"
)
PLAY_AGAIN_PROMPT = "Do you want to play another round? (y/n): "


def header(round_number):
    return ESC + "[36m\nRound " + str(round_number) + RESET + "\n"


def user_chose(choice):
    return ESC + "[34mYou chose: " + GESTURES[choice] + RESET + "\n"


def computer_chose(choice):
    return ESC + "[35mComputer chose: " + GESTURES[choice] + RESET + "\n"


def score(user, computer):
    return ESC + "[36mScore: You %d - %d Computer" % (user, computer) + RESET + "\n"


def final_score(user, computer):
    return (
        ESC + "[32mThanks for playing! Final Score: You %d - %d Computer" % (user, computer)
        + RESET + "\n"
    )


COMPUTER_CHOSE = re.compile(
    re.escape(ESC + "[35mComputer chose: ") + "(Rock|Paper|Scissors|Lizard|Spock)"
    + re.escape(RESET + "\n")
)
NAME_NUMBER = {name: number for number, name in GESTURES.items()}

# Every message the game may write; an output must be a run of these and nothing else.
ANY_MESSAGE = re.compile(
    "|".join(
        [re.escape(text) for text in (WELCOME, TARGET_PROMPT, MENU, CHOICE_PROMPT, INVALID, TIE,
                                      USER_ROUND, COMPUTER_ROUND, USER_SERIES, COMPUTER_SERIES,
                                      PLAY_AGAIN_PROMPT)]
        + [
            re.escape(ESC + "[36m\nRound ") + r"[1-9][0-9]*" + re.escape(RESET + "\n"),
            re.escape(ESC + "[34mYou chose: ") + "(Rock|Paper|Scissors|Lizard|Spock)"
            + re.escape(RESET + "\n"),
            COMPUTER_CHOSE.pattern,
            re.escape(ESC + "[36mScore: You ") + r"\d+ - \d+ Computer" + re.escape(RESET + "\n"),
            re.escape(ESC + "[32mThanks for playing! Final Score: You ") + r"\d+ - \d+ Computer"
            + re.escape(RESET + "\n"),
        ]
    )
)
FINAL_AT_END = re.compile(
    re.escape(ESC + "[32mThanks for playing! Final Score: You ") + r"\d+ - \d+ Computer"
    + re.escape(RESET + "\n") + r"\Z"
)

READ_TIMEOUT = 30.0
RUN_TIMEOUT = 60.0


class Failure(Exception):
    pass


class Game:
    """The game under test, answered prompt by prompt through pipes."""

    def __init__(self, command, crlf):
        self.crlf = crlf
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL
        )
        self.pending = b""

    def wire(self, text):
        data = text.encode("ascii")
        return data.replace(b"\n", b"\r\n") if self.crlf else data

    def _read_at_least(self, count):
        deadline = time.monotonic() + READ_TIMEOUT
        while len(self.pending) < count:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise Failure("waited %.0f s for output; have %r" % (READ_TIMEOUT, self.pending))
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise Failure("output ended early; have %r" % self.pending)
            self.pending += chunk

    def expect(self, text):
        """Waits until `text` has arrived on the pipe and checks that it comes next."""
        wanted = self.wire(text)
        self._read_at_least(len(wanted))
        got, self.pending = self.pending[: len(wanted)], self.pending[len(wanted):]
        if got != wanted:
            raise Failure("expected %r, got %r" % (wanted, got))

    def expect_computer_choice(self):
        self._read_at_least(len(self.wire(ESC + "[35mComputer chose: Rock" + RESET + "\n")))
        text = self.pending.replace(b"\r\n", b"\n").decode("ascii", "replace")
        match = COMPUTER_CHOSE.match(text)
        if not match:
            raise Failure("expected the computer's gesture, got %r" % self.pending)
        self.expect(match.group(0))
        return NAME_NUMBER[match.group(1)]

    def answer(self, text):
        self.process.stdin.write(text.encode("ascii"))
        self.process.stdin.flush()

    def finish(self):
        self.process.stdin.close()
        rest = self.process.stdout.read()
        status = self.process.wait(timeout=RUN_TIMEOUT)
        if self.pending or rest:
            raise Failure("unexpected output after the final score: %r" % (self.pending + rest))
        if status != 0:
            raise Failure("exit status %d" % status)


def run(command, crlf, input_bytes=None, **streams):
    """Runs the game to its end on the given input; returns its output with line ends as "\n"."""
    result = subprocess.run(
        command, input=input_bytes, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        timeout=RUN_TIMEOUT, **streams
    )
    if result.returncode != 0:
        raise Failure("exit status %d" % result.returncode)
    return as_text(result.stdout, crlf)


def as_text(output, crlf):
    """The output with line ends as "\n"; with `crlf`, every line feed must come as CR LF."""
    if crlf:
        if re.search(rb"(?<!\r)\n|\r(?!\n)", output):
            raise Failure("a line feed without its carriage return: %r" % output)
        output = output.replace(b"\r\n", b"\n")
    return output.decode("latin-1")


def check_only_messages(output):
    at = 0
    while at < len(output):
        match = ANY_MESSAGE.match(output, at)
        if not match:
            raise Failure("text outside the messages at %d: %r" % (at, output[at:at + 80]))
        at = match.end()
    if output.count("Thanks for playing!") != 1 or not FINAL_AT_END.search(output):
        raise Failure("the output does not end with the final score: %r" % output[-120:])


def start(command, crlf, target):
    """Starts the game and answers the target prompt once it is on the pipe."""
    game = Game(command, crlf)
    game.expect(WELCOME + TARGET_PROMPT)
    game.answer("%d\n" % target)
    return game


def round_result(choice, computer, tallies):
    """The result line of a round, with the winner's tally raised."""
    if choice == computer:
        return TIE
    winner = 0 if computer in BEATS[choice] else 1
    tallies[winner] += 1
    return (USER_ROUND, COMPUTER_ROUND)[winner]


def play_round(game, round_number, choice, tallies):
    """Plays one round with a valid choice, checking every line against the computer's gesture."""
    game.expect(header(round_number) + MENU + CHOICE_PROMPT)
    game.answer("%d\n" % choice)
    game.expect(user_chose(choice))
    computer = game.expect_computer_choice()
    game.expect(round_result(choice, computer, tallies))
    game.expect(score(*tallies))


def case_interactive(command, crlf):
    """A whole series of 3 wins, every prompt on the pipe before its answer is written."""
    picks = random.Random(7)
    game = start(command, crlf, 3)
    tallies = [0, 0]
    round_number = 0
    for _ in range(200):
        round_number += 1
        if picks.random() < 0.2:
            game.expect(header(round_number) + MENU + CHOICE_PROMPT)
            game.answer(picks.choice(["0\n", "6\n", "-4\n", "rock\n"]))
            game.expect(INVALID)
            continue
        play_round(game, round_number, picks.randint(1, 5), tallies)
        if max(tallies) >= 3:
            game.expect(USER_SERIES if tallies[0] > tallies[1] else COMPUTER_SERIES)
            break
        game.expect(PLAY_AGAIN_PROMPT)
        game.answer(picks.choice(["y\n", "Y\n", "yes\n"]))
    else:
        raise Failure("no side reached 3 wins in 200 rounds")
    game.expect(final_score(*tallies))
    game.finish()


def case_declined(command, crlf):
    game = start(command, crlf, 5)
    tallies = [0, 0]
    play_round(game, 1, 2, tallies)
    game.expect(PLAY_AGAIN_PROMPT)
    game.answer("n\n")
    game.expect(final_score(*tallies))
    game.finish()


def case_end_of_input(command, crlf):
    """End of input at each of the three prompts ends with the final score and status 0."""
    at_target = run(command, crlf, b"")
    if at_target != WELCOME + TARGET_PROMPT + final_score(0, 0):
        raise Failure("at the target prompt: %r" % at_target)
    at_choice = run(command, crlf, b"3\n")
    if at_choice != WELCOME + TARGET_PROMPT + header(1) + MENU + CHOICE_PROMPT + final_score(0, 0):
        raise Failure("at the choice prompt: %r" % at_choice)
    game = start(command, crlf, 3)
    tallies = [0, 0]
    play_round(game, 1, 4, tallies)
    game.expect(PLAY_AGAIN_PROMPT)
    game.process.stdin.close()
    game.expect(final_score(*tallies))
    game.finish()


def case_closed_stdin(command, crlf):
    output = run(command, crlf, preexec_fn=lambda: os.close(0))
    if output != WELCOME + TARGET_PROMPT + final_score(0, 0):
        raise Failure("with standard input closed: %r" % output)


def case_random_bytes(command, crlf):
    """Random input, raw or made of likely answers, always ends with the final score."""
    source = random.Random(2026)
    words = ["1", "2", "3", "4", "5", "0", "-1", "7", "y", "Y", "n", "yes", "99999999999", "x",
             "+", "-", " ", "\n", "\t", "\r"]
    inputs = [bytes(source.randrange(256) for _ in range(source.randrange(1, 400)))
              for _ in range(10)]
    inputs += ["".join(source.choice(words) + source.choice(" \n") for _ in range(200)).encode()
               for _ in range(10)]
    for data in inputs:
        check_only_messages(run(command, crlf, data))


def case_broken_stdout(command, crlf):
    """A refused write changes nothing: the game plays through all its answers and exits 0.

    The answers come from a file whose read position the game shares with this script, so once
    the game has ended the position shows how far it read.
    """
    rounds = 20_000
    answers = b"2000000000\n" + b"1\ny\n" * rounds + b"2\nn"
    with tempfile.TemporaryFile() as source:
        source.write(answers)
        for name, stdout, close_stdout in (("on /dev/full", "/dev/full", False),
                                           ("closed", os.devnull, True)):
            source.seek(0)
            with open(stdout, "wb") as sink:
                status = subprocess.run(
                    command, stdin=source, stdout=sink, stderr=subprocess.DEVNULL,
                    timeout=RUN_TIMEOUT, preexec_fn=(lambda: os.close(1)) if close_stdout else None
                ).returncode
            if status != 0:
                raise Failure("with standard output %s: exit status %d" % (name, status))
            if source.tell() != len(answers):
                raise Failure("with standard output %s the game stopped reading at byte %d of %d"
                              % (name, source.tell(), len(answers)))


def case_same_second(command, crlf):
    """Two runs started within one second of the clock draw the same computer gestures."""
    answers = b"1000\n" + b"1\ny\n" * 30 + b"1\nn\n"
    for _ in range(10):
        second = int(time.time())
        runs = [subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL) for _ in range(2)]
        outputs = [run.communicate(answers, timeout=RUN_TIMEOUT)[0] for run in runs]
        if int(time.time()) != second:
            continue
        gestures = [COMPUTER_CHOSE.findall(output.replace(b"\r\n", b"\n").decode("latin-1"))
                    for output in outputs]
        if len(gestures[0]) != 31 or gestures[0] != gestures[1]:
            raise Failure("gestures in one second differ: %r" % gestures)
        return
    raise Failure("could not start two runs within one second")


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


GENERATORS = {"glibc": glibc_gestures, "msvcrt": msvcrt_gestures}


def case_draws(command, crlf, generator):
    """The computer's gestures are the platform's rand() % 5 + 1, seeded once with the clock's
    second, one draw per played round and none for a refused answer.

    The game seeds before it writes its welcome line, so a run counts only if it started and
    wrote that line within one second; otherwise it is run again. A seed one second off cannot
    pass. Each run starts just after a second begins, to leave slow starts (Wine) a whole second.
    """
    rounds = 240
    answers = "2000000000\n"
    for index in range(rounds):
        answers += "0\n" if index % 7 == 3 else ""  # refused, so nothing is drawn
        answers += "%d\n%s\n" % (index % 5 + 1, "y" if index + 1 < rounds else "n")
    for _ in range(20):
        time.sleep(1.01 - time.time() % 1)
        second = int(time.time())
        game = Game(command, crlf)
        game.expect(WELCOME)
        seeded_by = int(time.time())
        rest, _ = game.process.communicate(answers.encode("ascii"), timeout=RUN_TIMEOUT)
        if game.process.returncode != 0:
            raise Failure("exit status %d" % game.process.returncode)
        if seeded_by != second:
            continue
        output = as_text(game.pending + rest, crlf)
        drawn = [NAME_NUMBER[name] for name in COMPUTER_CHOSE.findall(output)]
        expected = GENERATORS[generator](second % 2**32, rounds)
        if drawn != expected:
            first = next((at for at, pair in enumerate(zip(drawn, expected)) if pair[0] != pair[1]),
                         min(len(drawn), len(expected)))
            raise Failure("%d gestures drawn, %d expected; they part at round %d: %r against %r"
                          % (len(drawn), len(expected), first + 1, drawn[first:first + 8],
                             expected[first:first + 8]))
        return
    raise Failure("no run started and wrote its welcome line within one second")


def case_ctrl_z(command, crlf):
    """A Ctrl-Z byte ends the input, as the Windows C runtime's text mode reads it: the answers
    behind it are never read, and the series ends with the final score."""
    output = run(command, crlf, b"1000\n1\ny\n\x1a2\ny\n3\ny\n4\nn\n")
    computer = [NAME_NUMBER[name] for name in COMPUTER_CHOSE.findall(output)]
    if len(computer) != 1:
        raise Failure("expected one played round before the Ctrl-Z: %r" % output)
    tallies = [0, 0]
    result = round_result(1, computer[0], tallies)
    expected = (WELCOME + TARGET_PROMPT + header(1) + MENU + CHOICE_PROMPT + user_chose(1)
                + computer_chose(computer[0]) + result + score(*tallies) + PLAY_AGAIN_PROMPT
                + header(2) + MENU + CHOICE_PROMPT + final_score(*tallies))
    if output != expected:
        raise Failure("expected %r, got %r" % (expected, output))


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--generator", choices=sorted(GENERATORS), default="glibc")
    parser.add_argument("command", nargs="+")
    arguments = parser.parse_args()
    case = CASES[arguments.case]
    if arguments.case == "draws":
        case = functools.partial(case, generator=arguments.generator)
    try:
        case(arguments.command, arguments.crlf)
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAIL %s: %s" % (arguments.case, failure))
        return 1
    print("ok %s" % arguments.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
