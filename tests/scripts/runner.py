"""Runs one script test: a script NAME.py (or a folder NAME/ whose entry is
main.py, with the modules it imports beside it) in a fresh temporary folder,
and compares velkor's standard output and exit status with NAME.out (the
exact expected bytes) and the "# exit: N" line at the top of the script
(0 when absent). Usage: runner.py VELKOR TEST [--python]

With --python the expected output is not read from a file: it is what
python3 prints for the same script, which must exit 0 under both.

The script finds the interpreter under test in the environment variable
VELKOR, so that a table of cases can run each case in a child process and
compare its exact output and exit status.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(cmd, cwd, velkor):
    env = dict(os.environ, VELKOR=velkor)
    p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=300)
    return p.returncode, p.stdout


def main():
    velkor, test = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    against_python = "--python" in sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="vk-test-") as tmp:
        if os.path.isdir(test):
            for name in os.listdir(test):
                shutil.copy(os.path.join(test, name), tmp)
            script, expected_file = "main.py", os.path.join(test, "expected.out")
        else:
            shutil.copy(test, tmp)
            script, expected_file = os.path.basename(test), test[:-3] + ".out"
        with open(os.path.join(tmp, script), "rb") as f:
            head = f.readline().decode("latin-1")
        m = re.match(r"# exit: (\d+)", head)
        want_status = int(m.group(1)) if m else 0
        status, out = run([velkor, script], tmp, velkor)
        if against_python:
            want_status, expected = run([sys.executable, script], tmp, velkor)
        else:
            with open(expected_file, "rb") as f:
                expected = f.read()
    ok = True
    if status != want_status:
        print("exit status %d, expected %d" % (status, want_status))
        ok = False
    if out != expected:
        print("output differs.\n--- expected\n%r\n--- got\n%r" % (expected, out))
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
