#!/usr/bin/env python3
"""Measures rpsls as a whole process against two floor programs that write the same bytes:
the iostream floor makes exactly the stream operations that the game must make and nothing
else, and the C floor makes one write(2) per flush and parses its input by hand. All three
are compiled and linked alike.

Usage: run_bench.py GAME IOSTREAM_FLOOR C_FLOOR [--beside GAME] [--rounds N] [--repeats K]

--beside adds another build of the game (the game of an earlier commit, say), measured in the
same runs, with its ratio to the game.

Prints, for each program, the median wall time of N piped rounds, start-up time (input at its
end at once), write calls per played round, peak memory at 10 and at N rounds and user-space
instructions per round, with the game's ratios to both floors; then the game's cost per byte
of a long play-again word against that of a long refused line. The targets are set against
the iostream floor, the limit that the game's required stream operations leave.

Its verdict is on what does not depend on the machine: it exits 1, naming the reason, when the
programs write different bytes for the same input, or when the game or a floor makes another
number of write calls a played round than TARGETS gives; and 77 (skipped) when strace is
missing, so that the write calls cannot be counted. The times are shown against their targets,
never asserted.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGETS = {"time": 1.10, "startup": 1.15, "writes": 12, "memory_kib": 256,
           "instructions": 1.03}
LONG_ANSWER_BYTES = 5_000_000


def write_input(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", encoding="ascii") as file:
        file.write(text)
    return path


def series_input(directory, rounds):
    """A series that no one wins: a target beyond reach, N valid rounds, then "n"."""
    answers = ["%d\n" % 2_000_000_000]
    for index in range(rounds):
        answers.append("%d\n%s\n" % (index % 5 + 1, "y" if index + 1 < rounds else "n"))
    return write_input(directory, "rounds-%d.txt" % rounds, "".join(answers))


def piped_seconds(program, input_path):
    """Wall time of one run with its output read by cat through a pipe."""
    with open(input_path, "rb") as answers:
        started = time.perf_counter()
        game = subprocess.Popen([program], stdin=answers, stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=game.stdout, stdout=subprocess.DEVNULL)
        game.stdout.close()
        game.wait()
        elapsed = time.perf_counter() - started
        reader.wait()
    if game.returncode != 0:
        raise SystemExit("%s exited with %d" % (program, game.returncode))
    return elapsed


def start_seconds(program):
    """Wall time of a run whose input is at its end at once (welcome, prompt, final score)."""
    with open(os.devnull, "rb") as empty, open(os.devnull, "wb") as sink:
        started = time.perf_counter()
        pid = os.posix_spawn(program, [program], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, empty.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, sink.fileno(), 1)])
        os.waitpid(pid, 0)
        return time.perf_counter() - started


def interleaved_medians(measure, programs, repeats):
    """Runs the programs in turn, `repeats` times each, and gives each one's median."""
    samples = {program: [] for program in programs}
    for _ in range(repeats):
        for program in programs:
            samples[program].append(measure(program))
    return {program: statistics.median(samples[program]) for program in programs}


def write_calls(program, input_path):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile("r") as report, open(input_path, "rb") as answers:
        subprocess.run(["strace", "-c", "-e", "trace=write", "-o", report.name, program],
                       stdin=answers, stdout=subprocess.DEVNULL, check=True)
        for line in report.read().splitlines():
            fields = line.split()
            if fields and fields[-1] == "write":
                return int(fields[3])
    return 0


def peak_kib(program, input_path):
    if not os.path.exists("/usr/bin/time"):
        return None
    with open(input_path, "rb") as answers:
        result = subprocess.run(["/usr/bin/time", "-v", program], stdin=answers,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True,
                                text=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def instructions(program, input_path):
    if not shutil.which("valgrind"):
        return None
    with open(input_path, "rb") as answers:
        result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                 program], stdin=answers, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=True, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def difference(measure, program, small, large, count):
    """The cost of one unit from two runs that differ by `count` units; None where the tool
    failed."""
    try:
        first, second = measure(program, small), measure(program, large)
    except subprocess.CalledProcessError:
        return None
    if first is None or second is None:
        return None
    return (second - first) / count


def same_output(programs, input_path):
    """The programs whose bytes differ from the first one's for the same input and second. They
    start at once, just after a second of the clock begins, so that they draw the same gestures;
    where a start spanned two seconds they start again. None where no start fitted in one
    second, which leaves them uncompared but fails nothing."""
    for _ in range(20):
        time.sleep(1.01 - time.time() % 1)
        second = int(time.time())
        runs = []
        for program in programs:
            with open(input_path, "rb") as answers:
                runs.append(subprocess.Popen([program], stdin=answers, stdout=subprocess.PIPE))
        outputs = [run.communicate()[0] for run in runs]
        if any(run.returncode != 0 for run in runs):
            raise SystemExit("a program failed on %s" % input_path)
        if int(time.time()) == second:
            return [program for program, output in zip(programs, outputs)
                    if output != outputs[0]]
    return None


def failures(programs, game, different, writes):
    """What the verdict refuses: other bytes, or other write calls a round."""
    found = []
    for program in different or []:
        found.append("%s writes other bytes than %s" % (program, game))
    for program in programs:
        if writes[program] is not None and round(writes[program], 6) != TARGETS["writes"]:
            found.append("%s makes %s write calls a round, not %d"
                         % (program, show(writes[program]), TARGETS["writes"]))
    return found


def ratio(value, floor):
    return None if value is None or floor is None or floor == 0 else value / floor


def show(value, unit="", digits=2):
    return "n/a" if value is None else "%.*f%s" % (digits, value, unit)


def verdict(value, limit):
    if value is None:
        return "n/a"
    return "met" if value <= limit else "MISSED"


def print_table(header, rows):
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("game")
    parser.add_argument("iostream_floor")
    parser.add_argument("c_floor")
    parser.add_argument("--beside", metavar="GAME")
    parser.add_argument("--rounds", type=int, default=100_000)
    parser.add_argument("--repeats", type=int, default=5)
    arguments = parser.parse_args()
    game, iostream_floor, c_floor = (os.path.abspath(path) for path in
                                     (arguments.game, arguments.iostream_floor, arguments.c_floor))
    other = os.path.abspath(arguments.beside) if arguments.beside else None
    programs = [game] + ([other] if other else []) + [iostream_floor, c_floor]
    rounds = arguments.rounds
    counted = min(rounds, 10_000)  # strace and callgrind are slow; per round is what they show
    long_answer = min(LONG_ANSWER_BYTES, 50 * rounds)  # 5 MB in the full run

    with tempfile.TemporaryDirectory() as directory:
        one = series_input(directory, 1)
        ten = series_input(directory, 10)
        many = series_input(directory, rounds)
        counted_input = series_input(directory, 1 + counted)
        word = {length: write_input(directory, "word-%d.txt" % length,
                                    "2000000000\n1\ny%s\n1\nn\n" % ("e" * length))
                for length in (1, 1 + long_answer)}
        line = {length: write_input(directory, "line-%d.txt" % length,
                                    "%s\n2000000000\n1\nn\n" % ("x" * length))
                for length in (1, 1 + long_answer)}

        different = same_output(programs, ten)
        wall = interleaved_medians(lambda p: piped_seconds(p, many), programs, arguments.repeats)
        start = interleaved_medians(start_seconds, programs, max(20, 20 * arguments.repeats))
        memory = {p: (peak_kib(p, ten), peak_kib(p, many)) for p in programs}
        growth = {p: None if None in memory[p] else memory[p][1] - memory[p][0] for p in programs}
        # Counts of calls and instructions do not depend on the machine's load: run them at once.
        with concurrent.futures.ThreadPoolExecutor() as pool:
            writes = {p: pool.submit(difference, write_calls, p, one, counted_input, counted)
                      for p in programs}
            steps = {p: pool.submit(difference, instructions, p, one, counted_input, counted)
                     for p in programs}
            word_byte = pool.submit(difference, instructions, game, word[1],
                                    word[1 + long_answer], long_answer)
            line_byte = pool.submit(difference, instructions, game, line[1],
                                    line[1 + long_answer], long_answer)
        writes = {p: future.result() for p, future in writes.items()}
        steps = {p: future.result() for p, future in steps.items()}
        word_byte, line_byte = word_byte.result(), line_byte.result()

    print("rpsls against its floors: %d piped rounds, medians of %d interleaved runs each"
          % (rounds, arguments.repeats))
    print("the programs write the same bytes for the same input and second: %s\n"
          % ("not compared (no start fitted in one second)" if different is None
             else "NO" if different else "yes"))

    header = ("measure", "rpsls") + (("beside", "beside vs rpsls") if other else ()) + (
        "iostream floor", "C floor", "vs iostream", "vs C", "target", "")
    rows = []

    def add(label, values, text, target_text, limit, kind="ratio"):
        compared = kind == "ratio"
        against_iostream = ratio(values[game], values[iostream_floor]) if compared else None
        against_c = ratio(values[game], values[c_floor]) if compared else None
        checked = {"ratio": against_iostream, "value": values[game]}[kind]
        other_columns = () if not other else (
            text(values[other]), show(ratio(values[other], values[game]), "x", 3) if compared else "")
        rows.append((label, text(values[game]), *other_columns,
                     *(text(values[p]) for p in (iostream_floor, c_floor)),
                     show(against_iostream, "x", 3) if compared else "",
                     show(against_c, "x", 2) if compared else "", target_text,
                     "" if limit is None else verdict(checked, limit)))

    add("wall time, %d rounds" % rounds, wall, lambda v: show(v, " s", 3),
        "<= %.2fx" % TARGETS["time"], TARGETS["time"])
    add("start-up", {p: start[p] * 1e3 for p in programs}, lambda v: show(v, " ms"),
        "<= %.2fx" % TARGETS["startup"], TARGETS["startup"])
    add("instructions per round", steps, lambda v: show(v, "", 0),
        "<= %.2fx" % TARGETS["instructions"], TARGETS["instructions"])
    add("write calls per round", writes, show, "= %d" % TARGETS["writes"], None)
    rows[-1] = rows[-1][:-1] + ("n/a" if writes[game] is None else
                                "met" if round(writes[game], 6) == TARGETS["writes"]
                                else "MISSED",)
    add("peak memory, 10 rounds", {p: memory[p][0] for p in programs},
        lambda v: show(v, " KiB", 0), "", None, kind="value")
    add("peak memory, %d rounds" % rounds, {p: memory[p][1] for p in programs},
        lambda v: show(v, " KiB", 0), "", None, kind="value")
    add("peak memory growth", growth, lambda v: show(v, " KiB", 0),
        "<= %d KiB" % TARGETS["memory_kib"], TARGETS["memory_kib"], kind="value")
    print_table(header, rows)

    print("\nrpsls, instructions per byte of a %d-byte answer:" % long_answer)
    print_table(("answer", "per byte", "target", ""), [
        ("rest of a play-again word (\"yeee...\")", show(word_byte), "", ""),
        ("rest of a refused target line (\"xxx...\")", show(line_byte), "", ""),
        ("word against line", show(ratio(word_byte, line_byte), "x", 3), "<= 1.00x",
         verdict(ratio(word_byte, line_byte), 1.0)),
    ])

    # An earlier build shown beside the game is measured, not judged.
    refused = failures([p for p in programs if p != other], game, different, writes)
    for reason in refused:
        print("FAIL: %s" % reason)
    if refused:
        return 1
    if writes[game] is None:
        print("SKIP: the write calls a round were not counted: strace is not installed")
        return 77
    print("ok: the same bytes, and %d write calls a round" % TARGETS["writes"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
