"""The interactive prompt, driven through a pseudo-terminal: lines typed
as a person types them, and the screen read back.

Each session types its steps one after another; a step is what to type
and the text the screen must show before the next step is typed. The
strings the prompt quotes are checked against python3's repr too.
Usage: prompt.py VELKOR [SOURCE_DIR]
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VELKOR = os.path.abspath(sys.argv[1])
WAIT = 20  # seconds a step may take before the session counts as stuck

UP, CTRL_A, CTRL_C, CTRL_D, CTRL_F = "\x1b[A", "\x01", "\x03", "\x04", "\x06"

SESSIONS = [
    ("expressions are shown, statements and None are not", [], [
        ("x = 41\n", ">>> "),
        ("x + 1\n", "42\r\n>>> "),
        ("None\n", ">>> "),
        ("print('hi')\n", "hi\r\n>>> "),
        ("[1,\n", "... "),
        ("2][1]\n", "2\r\n>>> "),
    ]),
    ("a block runs once an empty line ends it", [], [
        ("for i in range(2):\n", "... "),
        ("    print(i * 10)\n", "... "),
        ("\n", "0\r\n10\r\n>>> "),
        ("if 1 == 2: print('one')\n", "... "),
        ("else: print('other')\n", "... "),
        ("\n", "other\r\n>>> "),
        ("def f(n):\n    return n + 1\n\n", ">>> "),
        ("f(1)\n", "2\r\n>>> "),
    ]),
    ("an error is shown and the prompt goes on", [], [
        ("1 + 'a'\n", "\r\nFile \"<stdin>\", line 1, in ?\r\n 1 + 'a'\r\n\r\nException:\r\n"
                      "(vk_add) TypeError: ?\r\n>>> "),
        ("while 1\n", "error: expected ':' after the 'while' line\r\nFile \"<stdin>\", line 1\r\n"),
        ("7\n", "7\r\n>>> "),
    ]),
    ("Ctrl-C drops the line typed, or stops the entry running", [], [
        ("abc" + CTRL_C, "KeyboardInterrupt\r\n>>> "),
        ("while 1:\n    pass\n\n", "... \r\n"),
        (CTRL_C, "(vk_interrupt) RuntimeError: interrupted\r\n>>> "),
        ("6 * 7\n", "42\r\n>>> "),
    ]),
    ("lines are edited and recalled", [], [
        ("pint(3)" + CTRL_A + CTRL_F + "r\n", "3\r\n>>> "),
        ("40 + 4\n", "44\r\n>>> "),
        (UP + "\n", "44\r\n>>> "),
    ]),
    ("-i runs the script first, in the same globals", ["-i", "lib.py"], [
        ("", "lib loaded\r\n>>> "),
        ("twice(21)\n", "42\r\n>>> "),
        ("ARGV[0]\n", "'lib.py'\r\n>>> "),
    ]),
]

# Values the prompt quotes as python3's repr does.
STRINGS = ['"plain"', '"it\'s"', "'say \"hi\"'", "'both \\' and \"'", "'tab\\tand\\nline'",
           "'back\\\\slash'", "'bell' + chr(7)", "''"]


class Session:
    def __init__(self, words, here):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(here)
            os.environ["TERM"] = "xterm"
            os.execv(VELKOR, [VELKOR] + words)
        self.screen = ""

    def expect(self, text):
        """Reads until text has appeared since the last expectation."""
        deadline = time.monotonic() + WAIT
        while text not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return False
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return False
            if not data:
                return False
            self.screen += data.decode("utf-8", "replace")
        self.screen = self.screen[self.screen.index(text) + len(text):]
        return True

    def type(self, keys):
        for key in keys:
            os.write(self.fd, key.encode())
            time.sleep(0.01)

    def end(self):
        """Ctrl-D; the exit status."""
        self.type(CTRL_D)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            self.expect("\0")  # drains the screen meanwhile
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        return None


def clean(text):
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]|[\x07\x08]", "", text)


def main():
    here = tempfile.mkdtemp(prefix="vk-prompt-")
    with open(os.path.join(here, "lib.py"), "w") as f:
        f.write("def twice(n):\n    return 2 * n\nprint('lib loaded')\n")
    failures = 0
    python = shutil.which("python3")
    sessions = SESSIONS + [("strings are quoted as repr quotes them", [],
                            [(s + "\n", None) for s in STRINGS])]
    try:
        for title, words, steps in sessions:
            s = Session(words, here)
            if not s.expect(">>> " if not words else ""):
                print("%s: no prompt" % title)
                failures += 1
                continue
            for keys, shown in steps:
                if shown is None:
                    shown = subprocess.run([python, "-c", "print(repr(%s))" % keys.strip()],
                                           stdout=subprocess.PIPE, check=True).stdout.decode()
                    shown = shown.replace("\n", "\r\n") + ">>> "
                s.type(keys)
                if not s.expect(shown):
                    print("%s: after %r the screen shows %r, not %r"
                          % (title, keys, clean(s.screen), shown))
                    failures += 1
                    break
            status = s.end()
            if status != 0:
                print("%s: Ctrl-D ended the session with status %r" % (title, status))
                failures += 1
    finally:
        shutil.rmtree(here)
    print("prompt: %d failed" % failures)
    sys.exit(1 if failures else 0)


main()
