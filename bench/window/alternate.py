#!/usr/bin/python3
"""The CPU time of a few commands run in turn in one folder.

    bench/window/alternate.py N DIR LABEL COMMAND [LABEL COMMAND ...]

runs each COMMAND (a shell command, run by exec from /bin/sh in DIR, standard
input /dev/null, standard output discarded) N times, the commands taking
turns, so that a busy machine weighs on all of them alike; prints for each
the mean, median and least CPU time (user + system, from wait4) of a run in
ms, and its mean minor page faults, after the load when they ended.  A run
must leave DIR as it found it for the next to be alike (qtshare replaces its
outputs).
"""
import os
import statistics
import subprocess
import sys


def main():
    if len(sys.argv) < 5 or len(sys.argv) % 2 != 1:
        sys.exit(__doc__.strip().split("\n\n")[1])
    runs, folder = int(sys.argv[1]), sys.argv[2]
    commands = list(zip(sys.argv[3::2], sys.argv[4::2]))
    cpu = {label: [] for label, _ in commands}
    faults = {label: [] for label, _ in commands}
    with open(os.devnull, "w") as null:
        for _ in range(runs):
            for label, command in commands:
                child = subprocess.Popen(["/bin/sh", "-c", "exec " + command], cwd=folder,
                                         stdin=subprocess.DEVNULL, stdout=null)
                _, _, usage = os.wait4(child.pid, 0)
                cpu[label].append(1000 * (usage.ru_utime + usage.ru_stime))
                faults[label].append(usage.ru_minflt)
    with open("/proc/loadavg") as f:
        print("load", " ".join(f.read().split()[:3]))
    for label, _ in commands:
        v = cpu[label]
        print(f"{label}: mean {statistics.mean(v):.2f} median {statistics.median(v):.2f} "
              f"least {min(v):.2f} ms of CPU, {statistics.mean(faults[label]):.0f} page faults, {runs} runs")


main()
