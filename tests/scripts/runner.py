"""Runs a script test: a script NAME.py, or a folder NAME/ whose entry is
main.py with the modules it imports beside it, in a fresh temporary folder
that also holds the shared test library (testlib.py). velkor's standard
output and exit status must be what the test expects:

- `# expect: TEXT` lines in the script (main.py of a folder) give the
  output, one line each, in order; `# expect:` alone is an empty line.
- `# expect error: TEXT` lines give the value of an uncaught error that ends
  the run, one line each; its report lists no frames (a compile error of
  the script), and it follows the `# expect:` output. The exit status is
  then 255.
- `# exit: N` gives the exit status (0 when absent).
- NAME.out (NAME/expected.out for a folder) holds the exact bytes instead,
  where comments cannot carry them: zero bytes, control characters,
  trailing blanks. A test has that file or expectation lines, never both.

Usage: runner.py VELKOR TEST [--python | --expect FILE] [-- WORD...]
       runner.py VELKOR --bless TEST...

--python takes the expected output and status from python3 running the same
script. --expect FILE takes the expected bytes from FILE (scripts kept
outside the tests). The WORDs after -- follow the script's name on its
command line. --bless rewrites each test's .out from the actual output,
after a reviewed change; tests whose expectations are comments are left for
the comments to be edited.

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

LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testlib.py")
EXPECT = re.compile(rb"^[ \t]*# expect( error)?:(?: (.*)|)$")
EXIT = re.compile(rb"^[ \t]*# exit: (\d+)$")


class Test:
    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.folder = os.path.isdir(self.path)
        if self.folder:
            self.script = "main.py"
            self.out_file = os.path.join(self.path, "expected.out")
        else:
            self.script = os.path.basename(self.path)
            self.out_file = self.path[:-3] + ".out"
        with open(os.path.join(self.path, "main.py") if self.folder else self.path, "rb") as f:
            self.lines = f.read().split(b"\n")

    def run(self, velkor, cmd):
        env = dict(os.environ, VELKOR=velkor)
        with tempfile.TemporaryDirectory(prefix="vk-test-") as tmp:
            shutil.copy(LIBRARY, tmp)
            if self.folder:
                for name in os.listdir(self.path):
                    shutil.copy(os.path.join(self.path, name), tmp)
            else:
                shutil.copy(self.path, tmp)
            p = subprocess.run(cmd, cwd=tmp, env=env, stdout=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, timeout=300)
        return p.returncode, p.stdout

    def status(self, default):
        for line in self.lines:
            m = EXIT.match(line)
            if m:
                return int(m.group(1))
        return default

    def commented(self):
        """The output and exit status the expectation lines give, or None
        when the script has none."""
        out, error = [], []
        for line in self.lines:
            m = EXPECT.match(line)
            if m:
                (error if m.group(1) else out).append(m.group(2) or b"")
        if not out and not error:
            return None
        expected = b"".join(text + b"\n" for text in out)
        if error:
            expected += b"\n\nException:\n" + b"\n".join(error) + b"\n"
        return self.status(255 if error else 0), expected

    def expected(self):
        commented = self.commented()
        has_file = os.path.exists(self.out_file)
        if commented and has_file:
            sys.exit("%s: expectation lines and %s both given" % (self.path, self.out_file))
        if commented:
            return commented
        if not has_file:
            sys.exit("%s: no expectation lines and no %s" % (self.path, self.out_file))
        with open(self.out_file, "rb") as f:
            return self.status(0), f.read()


def bless(velkor, paths):
    ok = True
    for path in paths:
        test = Test(path)
        if test.commented() is not None:
            print("%s: expectations are comments in the script; edit them" % path)
            ok = False
            continue
        status, out = test.run(velkor, [velkor, test.script])
        with open(test.out_file, "wb") as f:
            f.write(out)
        note = "" if status == test.status(0) else " (exit status %d: update its # exit: line)" % status
        print("%s: wrote %s%s" % (path, test.out_file, note))
    sys.exit(0 if ok else 1)


def main():
    args = sys.argv[1:]
    words = []
    if "--" in args:
        words = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    velkor = os.path.abspath(args[0])
    if args[1] == "--bless":
        bless(velkor, args[2:])
    test = Test(args[1])
    options = args[2:]
    status, out = test.run(velkor, [velkor, test.script] + words)
    if "--python" in options:
        want_status, expected = test.run(velkor, [sys.executable, test.script] + words)
    elif "--expect" in options:
        with open(options[options.index("--expect") + 1], "rb") as f:
            want_status, expected = 0, f.read()
    else:
        want_status, expected = test.expected()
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
