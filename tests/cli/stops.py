"""Stopping the command line from outside keeps every line it printed.

`timeout` signals velkor and then its whole process group, so velkor gets
the signal twice; twenty runs of a printing loop must each keep every line,
whole and in order, up to the traceback of the stop. A second signal while
the script is stuck in a command that ignores the first still ends the
process within a bounded time, with what was printed kept.
Usage: stops.py VELKOR [SOURCE_DIR]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VELKOR = os.path.abspath(sys.argv[1])
# Some work between lines keeps the log to a size quick to check.
LOOP = ("i = 0\nwhile 1:\n    print('line', i)\n    i = i + 1\n"
        "    for j in range(500):\n        pass\n")
STUCK = "print('before')\nsystem('sleep 8')\nprint('not reached')\n"
TAIL = "\nException:\nKeyboardInterrupt\n"


def check_loop(out):
    """What is wrong with a stopped loop's output, or None."""
    body, sep, tail = out.partition('\nFile "loop.py", line ')
    if not sep or not tail.endswith(TAIL):
        return "no traceback of the stop at the end: %r" % out[-200:]
    lines = body.split("\n")
    if len(lines) < 2 or lines[-1] != "":
        return "no whole line before the traceback"
    for k, line in enumerate(lines[:-1]):
        if line != "line %d" % k:
            return "line %d is %r" % (k, line)
    return None


def main():
    here = tempfile.mkdtemp(prefix="vk-stops-")
    failures = 0
    try:
        for name, text in (("loop.py", LOOP), ("stuck.py", STUCK)):
            with open(os.path.join(here, name), "w") as f:
                f.write(text)
        for run in range(20):
            with open(os.path.join(here, "log"), "w+b") as log:
                r = subprocess.run(["timeout", "0.5", VELKOR, "loop.py"], cwd=here, stdout=log,
                                   stdin=subprocess.DEVNULL)
                log.seek(0)
                problem = check_loop(log.read().decode())
            if r.returncode != 124:
                problem = "status %d, not timeout's 124" % r.returncode
            if problem:
                failures += 1
                print("run %d: %s" % (run, problem))
        # SIGTERM, twice, to velkor alone, stuck in system(), which waits on
        # (the command ends by itself a few seconds later).
        with open(os.path.join(here, "log"), "w+b") as log:
            p = subprocess.Popen([VELKOR, "stuck.py"], cwd=here, stdout=log,
                                 stdin=subprocess.DEVNULL)
            while os.path.getsize(log.name) == 0 and p.poll() is None:
                time.sleep(0.01)
            time.sleep(0.2)
            p.send_signal(signal.SIGTERM)
            time.sleep(0.2)
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=4)
            except subprocess.TimeoutExpired:
                failures += 1
                print("stuck: still running 4 seconds after the second signal")
                p.wait()
            log.seek(0)
            out = log.read()
        if not out.startswith(b"before\n") or b"not reached" in out:
            failures += 1
            print("stuck: printed %r" % out)
        if p.returncode not in (-signal.SIGTERM, 128 + signal.SIGTERM):
            failures += 1
            print("stuck: status %d" % p.returncode)
    finally:
        shutil.rmtree(here)
    print("stops: %d failed" % failures)
    sys.exit(1 if failures else 0)


main()
