"""Median wall time in seconds of each command (run through sh), the commands taking
turns after one warm-up round, so that a busy spell of the machine falls on all of them.
Usage: interleaved_medians.py OUT.json RUNS COMMAND... ; writes a JSON list of medians and
of the spreads (the middle half of the times) in the order of the commands."""
import json
import statistics
import subprocess
import sys
import time

out, runs, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = [[] for _ in commands]
for run in range(runs + 1):
    for index, command in enumerate(commands):
        start = time.perf_counter()
        subprocess.run(["sh", "-c", command], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        if run:
            times[index].append(time.perf_counter() - start)


def spread(values):
    quartiles = statistics.quantiles(values, n=4)
    return quartiles[2] - quartiles[0]


json.dump({"medians": [statistics.median(t) for t in times], "spreads": [spread(t) for t in times]}, open(out, "w"))
