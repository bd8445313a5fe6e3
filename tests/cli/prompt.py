"""The interactive prompt, driven through a pseudo-terminal: lines typed
as a person types them, and the screen read back.

Each session types its steps one after another; a step is what to type
and the text the screen must show before the next step is typed. The
strings the prompt quotes are checked against python3's repr too, and the
session docs/command-line.md shows (its ```prompt block) is typed as it is
shown there. Sessions keep their history in a file of the test's own;
the history's checks then start sessions one after another on one file,
and on files that cannot be kept.
Usage: prompt.py VELKOR SOURCE_DIR
"""
import os
import pty
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

VELKOR = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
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
                      "TypeError: unsupported operand type(s) for +: 'int' and 'str'\r\n>>> "),
        ("while 1\n", "error: expected ':' after the 'while' line\r\nFile \"<stdin>\", line 1\r\n"),
        ("7\n", "7\r\n>>> "),
    ]),
    ("Ctrl-C drops the line typed, or stops the entry running", [], [
        ("abc" + CTRL_C, "KeyboardInterrupt\r\n>>> "),
        ("while 1:\n    pass\n\n", "... \r\n"),
        (CTRL_C, "KeyboardInterrupt\r\n>>> "),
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
    def __init__(self, words, here, env):
        """Starts velkor WORDS in folder here, with the environment's
        variables changed as env says (None: removed)."""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(here)
            os.environ["TERM"] = "xterm"
            for name, value in env.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
            os.execv(VELKOR, [VELKOR] + words)
        self.screen = ""
        self.seen = ""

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
            self.seen += data.decode("utf-8", "replace")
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


def play(title, words, steps, here, env, quiet=False, first=">>> "):
    """Runs one session; the number of its failures. quiet: the session
    must show nothing but its entries and their values; first: what the
    screen shows before anything is typed."""
    s = Session(words, here, env)
    if not s.expect(first if not words else ""):
        print("%s: no prompt" % title)
        s.end()
        return 1
    for keys, shown in steps:
        s.type(keys)
        if not s.expect(shown):
            print("%s: after %r the screen shows %r, not %r" % (title, keys, clean(s.screen), shown))
            s.end()
            return 1
    status = s.end()
    if status != 0:
        print("%s: Ctrl-D ended the session with status %r" % (title, status))
        return 1
    if quiet and re.search("velkor:|rror|istory", s.seen):
        print("%s: the session said more than its entries: %r" % (title, clean(s.seen)))
        return 1
    return 0


def page_session():
    """The session docs/command-line.md shows: the lines after a prompt are
    typed, the others are what the screen shows before the next prompt."""
    with open(os.path.join(SOURCE, "docs", "command-line.md"), encoding="utf-8") as f:
        page = f.read()
    block = re.search(r"^```prompt\n\$ velkor\n(.*?)^```$", page, re.M | re.S).group(1)
    lines = block.split("\n")[:-1]
    steps, shown = [], []
    for line in lines[1:]:
        if line[:3] in (">>>", "..."):
            if steps:
                steps[-1] = (steps[-1][0], "\r\n".join(shown + [line[:3] + " "]))
            steps.append((line[4:] + "\n", None))
            shown = []
        else:
            shown.append(line)
    return lines[0] + "\r\n>>> ", steps[:-1]


def history_checks(here):
    """Sessions one after another on one history file, and on files that
    cannot be kept; the number of failures."""
    failures = 0
    kept = os.path.join(here, "kept_history")

    def holds(path, lines, title):
        try:
            with open(path) as f:
                text = f.read()
            mode = stat.S_IMODE(os.stat(path).st_mode)
        except OSError as e:
            text, mode = str(e), None
        if text != "".join(line + "\n" for line in lines) or mode != 0o600:
            print("%s: the history file holds %r (mode %s), not %r (0o600)"
                  % (title, text[-200:], oct(mode) if mode else None, lines[-3:]))
            return 1
        return 0

    title = "a second session recalls the first one's lines"
    env = {"VELKOR_HISTORY": kept}
    failures += play(title, [], [("6 * 7\n", "42\r\n>>> "), ("2 ** 10\n", "1024\r\n>>> ")],
                     here, env)
    failures += holds(kept, ["6 * 7", "2 ** 10"], title)
    failures += play(title, [], [(UP + UP + "\n", "42\r\n>>> ")], here, env)
    failures += holds(kept, ["6 * 7", "2 ** 10", "6 * 7"], title)

    title = "the history is ~/.velkor_history when VELKOR_HISTORY is not set"
    home = os.path.join(here, "home")
    os.mkdir(home)
    failures += play(title, [], [("1 + 1\n", "2\r\n>>> ")], here,
                     {"VELKOR_HISTORY": None, "HOME": home})
    failures += holds(os.path.join(home, ".velkor_history"), ["1 + 1"], title)

    title = "VELKOR_HISTORY set but empty keeps no file"
    empty = os.path.join(here, "empty_home")
    os.mkdir(empty)
    failures += play(title, [], [("1 + 2\n", "3\r\n>>> ")], here, {"VELKOR_HISTORY": "", "HOME": empty})
    if os.listdir(empty):
        print("%s: %r made in HOME" % (title, os.listdir(empty)))
        failures += 1

    title = "the file keeps the last 1000 lines"
    with open(kept, "w") as f:
        f.write("".join("n = %d\n" % i for i in range(1100)))
    failures += play(title, [], [(UP + "\n", ">>> "), ("n\n", "1099\r\n>>> ")], here, env)
    failures += holds(kept, ["n = %d" % i for i in range(102, 1100)] + ["n = 1099", "n"], title)

    # Places no history can be kept in, for root too: a HOME that is a
    # file, a history that is a folder or a pipe (which nothing writes: a
    # session that read it would wait for ever), and one in a folder not
    # there; and for anyone else a HOME they may not write.
    fifo = os.path.join(here, "fifo")
    os.mkfifo(fifo)
    unkept = [("HOME is a file", {"VELKOR_HISTORY": None, "HOME": os.path.join(here, "lib.py")}),
              ("the history is a folder", {"VELKOR_HISTORY": here}),
              ("the history is a pipe", {"VELKOR_HISTORY": fifo}),
              ("the history's folder is not there",
               {"VELKOR_HISTORY": os.path.join(here, "gone", "history")})]
    if os.geteuid() != 0:
        locked = os.path.join(here, "locked_home")
        os.mkdir(locked, 0o500)
        unkept.append(("HOME may not be written", {"VELKOR_HISTORY": None, "HOME": locked}))
    for why, env in unkept:
        failures += play("a history that cannot be kept is passed over: " + why, [],
                         [("6 * 7\n", "42\r\n>>> "), (UP + "\n", "42\r\n>>> ")], here, env,
                         quiet=True)
    return failures


def exit_checks(here, env):
    """exit(n) and sys.exit(n) at the prompt end the session with status n,
    as at python3's; the number of failures."""
    failures = 0
    for entry, want in [("exit(4)\n", 4), ("import sys\nsys.exit()\n", 0),
                        ("exit('bye')\n", 1)]:
        s = Session([], here, env)
        s.expect(">>> ")
        s.type(entry)
        deadline = time.monotonic() + WAIT
        status = None
        while time.monotonic() < deadline:
            pid, code = os.waitpid(s.pid, os.WNOHANG)
            if pid:
                status = os.waitstatus_to_exitcode(code)
                break
            s.expect("\0")
        if status is None:
            os.kill(s.pid, signal.SIGKILL)
            os.waitpid(s.pid, 0)
        os.close(s.fd)
        if status != want:
            print("%r at the prompt: the session ended with %r, not %r" % (entry, status, want))
            failures += 1
    return failures


def main():
    here = tempfile.mkdtemp(prefix="vk-prompt-")
    with open(os.path.join(here, "lib.py"), "w") as f:
        f.write("def twice(n):\n    return 2 * n\nprint('lib loaded')\n")
    python = shutil.which("python3")
    strings = []
    for s in STRINGS:
        shown = subprocess.run([python, "-c", "print(repr(%s))" % s],
                               stdout=subprocess.PIPE, check=True).stdout.decode()
        strings.append((s + "\n", shown.replace("\n", "\r\n") + ">>> "))
    sessions = SESSIONS + [("strings are quoted as repr quotes them", [], strings)]
    env = {"VELKOR_HISTORY": os.path.join(here, "history")}
    failures = 0
    try:
        for title, words, steps in sessions:
            failures += play(title, words, steps, here, env)
        banner, shown = page_session()
        failures += play("the session docs/command-line.md shows", [], shown, here, env, first=banner)
        failures += history_checks(here)
        failures += exit_checks(here, env)
    finally:
        shutil.rmtree(here)
    print("prompt: %d failed" % failures)
    sys.exit(1 if failures else 0)


main()
