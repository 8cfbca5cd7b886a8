#!/usr/bin/env python3
"""Start and stop: bcross answering option 5 at once, against a process that
does nothing (a C program whose main returns 0, built here with cc).

  bench/startup.py BCROSS... [RUNS]

Each program is started RUNS times (default 2000) in turns, standard input
from a file holding "5" CR LF, the other streams to /dev/null; prints the
median and the 10th percentile of the wall time per start, the median CPU time
of the process itself (user and system, less sensitive to a busy machine), and
the excess of both medians over the process that does nothing.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    args = sys.argv[1:]
    runs = int(args.pop()) if args and args[-1].isdigit() else 2000
    if not args:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as work:
        nothing = os.path.join(work, "nothing")
        with open(nothing + ".c", "w") as f:
            f.write("int main(void) { return 0; }\n")
        subprocess.run(["cc", "-O2", nothing + ".c", "-o", nothing], check=True)
        with open(os.path.join(work, "in"), "wb") as f:
            f.write(b"5\r\n")
        programs = [nothing] + args
        times = {p: [] for p in programs}
        cpu = {p: [] for p in programs}
        null = os.open(os.devnull, os.O_WRONLY)
        for _ in range(runs):
            for p in programs:
                stdin = os.open(os.path.join(work, "in"), os.O_RDONLY)
                start = time.perf_counter()
                pid = os.posix_spawn(p, [p], os.environ,
                                     file_actions=[(os.POSIX_SPAWN_DUP2, stdin, 0),
                                                   (os.POSIX_SPAWN_DUP2, null, 1),
                                                   (os.POSIX_SPAWN_DUP2, null, 2)])
                _, _, usage = os.wait4(pid, 0)
                times[p].append(time.perf_counter() - start)
                cpu[p].append(usage.ru_utime + usage.ru_stime)
                os.close(stdin)
        base = statistics.median(times[nothing])
        base_cpu = statistics.median(cpu[nothing])
        for p in programs:
            t = sorted(times[p])
            med = statistics.median(t)
            med_cpu = statistics.median(cpu[p])
            name = "nothing" if p == nothing else p
            print(f"{name:40} wall median {med * 1e3:6.3f} ms  p10 {t[len(t) // 10] * 1e3:6.3f} ms"
                  f"  excess {(med - base) * 1e3:6.3f} ms;  CPU median {med_cpu * 1e3:6.3f} ms"
                  f"  excess {(med_cpu - base_cpu) * 1e3:6.3f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
