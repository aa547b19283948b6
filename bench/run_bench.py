#!/usr/bin/env python3
"""Measures rpsls as a whole process against the floor program, which writes the same bytes
with one write(2) per flush and parses its input by hand.

Usage: run_bench.py GAME FLOOR [--rounds N] [--repeats K]

Prints the median wall time of N piped rounds for each and their ratio, write calls per played
round, peak memory at 10 and at N rounds, start-up time, and user-space instructions per round.
It times and counts; it asserts nothing.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

TARGETS = {
    "time": 1.10,
    "startup": 1.10,
    "writes": 12,
    "memory_kib": 256,
    "instructions": 3.0,
}


def make_input(directory, rounds):
    """A series that no one wins: a target beyond reach, N valid rounds, then "n"."""
    path = os.path.join(directory, "rounds-%d.txt" % rounds)
    if not os.path.exists(path):
        answers = ["%d\n" % 2_000_000_000]
        for index in range(rounds):
            answers.append("%d\n%s\n" % (index % 5 + 1, "y" if index + 1 < rounds else "n"))
        with open(path, "w", encoding="ascii") as file:
            file.write("".join(answers))
    return path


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


def alternate(measure, programs, repeats):
    samples = {program: [] for program in programs}
    for _ in range(repeats):
        for program in programs:
            samples[program].append(measure(program))
    return [statistics.median(samples[program]) for program in programs]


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


def per_round(measure, program, small, large, rounds):
    """The cost of one round from two runs of different lengths; None where the tool failed."""
    try:
        first, second = measure(program, small), measure(program, large)
    except subprocess.CalledProcessError:
        return None
    if first is None or second is None:
        return None
    return (second - first) / rounds


def verdict(value, limit, lower_is_better=True):
    if value is None:
        return "n/a"
    return "met" if (value <= limit if lower_is_better else value >= limit) else "MISSED"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("game")
    parser.add_argument("floor")
    parser.add_argument("--rounds", type=int, default=100_000)
    parser.add_argument("--repeats", type=int, default=5)
    arguments = parser.parse_args()
    game, floor = os.path.abspath(arguments.game), os.path.abspath(arguments.floor)
    rounds = arguments.rounds
    counted = min(rounds, 10_000)  # strace and callgrind are slow; per round is what they show

    with tempfile.TemporaryDirectory() as directory:
        one = make_input(directory, 1)
        ten = make_input(directory, 10)
        many = make_input(directory, rounds)
        counted_input = make_input(directory, 1 + counted)

        game_time, floor_time = alternate(lambda p: piped_seconds(p, many), [game, floor],
                                          arguments.repeats)
        game_start, floor_start = alternate(start_seconds, [game, floor],
                                            max(20, 20 * arguments.repeats))
        game_writes = per_round(write_calls, game, one, counted_input, counted)
        floor_writes = per_round(write_calls, floor, one, counted_input, counted)
        memory = {p: (peak_kib(p, ten), peak_kib(p, many)) for p in (game, floor)}
        game_instructions = per_round(instructions, game, one, counted_input, counted)
        floor_instructions = per_round(instructions, floor, one, counted_input, counted)

    def ratio(a, b):
        return None if a is None or b is None or b == 0 else a / b

    print("rpsls against the floor: %d piped rounds, median of %d runs each\n"
          % (rounds, arguments.repeats))
    rows = []
    time_ratio = ratio(game_time, floor_time)
    rows.append(("wall time, %d rounds" % rounds, "%.3f s" % game_time, "%.3f s" % floor_time,
                 "%.3fx" % time_ratio, "<= %.2fx" % TARGETS["time"],
                 verdict(time_ratio, TARGETS["time"])))
    start_ratio = ratio(game_start, floor_start)
    rows.append(("start-up", "%.2f ms" % (game_start * 1e3), "%.2f ms" % (floor_start * 1e3),
                 "%.3fx" % start_ratio, "<= %.2fx" % TARGETS["startup"],
                 verdict(start_ratio, TARGETS["startup"])))
    show = lambda value, unit="": "n/a" if value is None else "%.2f%s" % (value, unit)
    rows.append(("write calls per round", show(game_writes), show(floor_writes), "",
                 "= %d" % TARGETS["writes"],
                 "n/a" if game_writes is None else
                 ("met" if round(game_writes, 6) == TARGETS["writes"] else "MISSED")))
    game_growth = None
    if None not in memory[game]:
        game_growth = memory[game][1] - memory[game][0]
    for label, index in (("peak memory, 10 rounds", 0), ("peak memory, %d rounds" % rounds, 1)):
        rows.append((label, show(memory[game][index], " KiB"), show(memory[floor][index], " KiB"),
                     "", "", ""))
    rows.append(("peak memory growth", show(game_growth, " KiB"),
                 show(None if None in memory[floor] else memory[floor][1] - memory[floor][0],
                      " KiB"), "", "<= %d KiB" % TARGETS["memory_kib"],
                 verdict(game_growth, TARGETS["memory_kib"])))
    instruction_ratio = ratio(game_instructions, floor_instructions)
    rows.append(("instructions per round", show(game_instructions), show(floor_instructions),
                 show(instruction_ratio, "x"), "<= %.1fx" % TARGETS["instructions"],
                 verdict(instruction_ratio, TARGETS["instructions"])))

    header = ("measure", "rpsls", "floor", "ratio", "target", "")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
