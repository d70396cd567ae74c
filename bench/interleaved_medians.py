"""Median wall time in seconds of each command (run through sh), the commands taking
turns after one warm-up round, so that a busy spell of the machine falls on all of them,
and the median processor time (user and system, the command and all it started), which a
busy machine disturbs far less.
Usage: interleaved_medians.py OUT.json RUNS COMMAND... ; writes JSON lists of the medians,
the spreads (the middle half of the times) and the processor medians, in the order of the
commands."""
import json
import resource
import statistics
import subprocess
import sys
import time

out, runs, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = [[] for _ in commands]
processor = [[] for _ in commands]


def used():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


for run in range(runs + 1):
    for index, command in enumerate(commands):
        start, before = time.perf_counter(), used()
        subprocess.run(["sh", "-c", command], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        if run:
            times[index].append(time.perf_counter() - start)
            processor[index].append(used() - before)


def spread(values):
    quartiles = statistics.quantiles(values, n=4)
    return quartiles[2] - quartiles[0]


json.dump({"medians": [statistics.median(t) for t in times], "spreads": [spread(t) for t in times],
           "processor": [statistics.median(t) for t in processor]}, open(out, "w"))
