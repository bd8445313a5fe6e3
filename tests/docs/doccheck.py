"""Runs the examples of a manual page and compares what they print with
what the page shows, so the page cannot drift from the program.

A page marks its checked examples with the info strings of fenced blocks:

- A ```python block followed by an ```output block is one example: the code
  runs as a script (named example.py, or the name given after `python`, as
  in ```python tb.py) and its standard output must be the output block's
  text. ```output status=N expects exit status N (0 otherwise).
- A ```python NAME block with no output block after it is a file that every
  later example of the page finds in its folder (a module to import).
- A ```console block is a session: each `$ COMMAND` line runs in /bin/sh,
  with velkor on the PATH, and the lines up to the next `$` line are its
  standard output. The commands of one block share a folder, which also
  links to the source tree's compiler/ (the driver runs from there).

Every example runs in a fresh temporary folder. A page with no checked
example fails, since its check would prove nothing.

Usage: doccheck.py VELKOR SOURCE_TREE PAGE...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)(?:[ \t]+(.*?))?[ \t]*$")
STATUS = re.compile(r"^status=(\d+)$")


def blocks(text):
    """Yields (info word, argument, body, line number) for each fenced block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or not m.group(1):
            i += 1
            continue
        start = i + 1
        j = start
        while j < len(lines) and lines[j] != "```":
            j += 1
        if j == len(lines):
            raise SystemExit("line %d: block not closed" % start)
        body = "".join(line + "\n" for line in lines[start:j])
        yield m.group(1), m.group(2) or "", body, start
        i = j + 1


class Page:
    def __init__(self, velkor, tree, path):
        self.velkor = velkor
        self.tree = tree
        self.path = path
        self.files = {}
        self.checked = 0
        self.failures = 0

    def folder(self):
        tmp = tempfile.mkdtemp(prefix="vk-doc-")
        for name, body in self.files.items():
            with open(os.path.join(tmp, name), "w", encoding="utf-8") as f:
                f.write(body)
        return tmp

    def compare(self, line, what, expected, actual):
        self.checked += 1
        if expected != actual:
            self.failures += 1
            sys.stdout.write("%s:%d: %s\n--- the page shows:\n%s--- velkor printed:\n%s\n"
                             % (self.path, line, what, expected, actual))

    def script(self, name, code, expected, status, line):
        tmp = self.folder()
        try:
            with open(os.path.join(tmp, name), "w", encoding="utf-8") as f:
                f.write(code)
            run = subprocess.run([self.velkor, name], cwd=tmp, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        finally:
            shutil.rmtree(tmp)
        actual = run.stdout.decode("utf-8", "backslashreplace")
        if run.returncode != status:
            actual += "[exit status %d, expected %d]\n" % (run.returncode, status)
        self.compare(line, "example " + name, expected, actual)

    def session(self, body, line):
        tmp = self.folder()
        os.symlink(os.path.join(self.tree, "compiler"), os.path.join(tmp, "compiler"))
        env = dict(os.environ, PATH=os.path.dirname(self.velkor) + os.pathsep + os.environ["PATH"])
        try:
            command, expected, at = None, "", line
            for n, text in enumerate(body.split("\n")[:-1] + [None]):
                if text is None or text.startswith("$ "):
                    if command is not None:
                        run = subprocess.run(["/bin/sh", "-c", command], cwd=tmp, env=env,
                                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                             timeout=60)
                        self.compare(at, "$ " + command, expected,
                                     run.stdout.decode("utf-8", "backslashreplace"))
                    if text is not None:
                        command, expected, at = text[2:], "", line + n
                elif command is None:
                    raise SystemExit("%s:%d: a console block starts with a $ line" % (self.path, line))
                else:
                    expected += text + "\n"
        finally:
            shutil.rmtree(tmp)

    def check(self):
        with open(self.path, encoding="utf-8") as f:
            found = list(blocks(f.read()))
        for k, (info, arg, body, line) in enumerate(found):
            following = found[k + 1] if k + 1 < len(found) else None
            if info == "python":
                if following and following[0] == "output":
                    m = STATUS.match(following[1]) if following[1] else None
                    if following[1] and not m:
                        raise SystemExit("%s:%d: unknown output marker %r"
                                         % (self.path, following[3], following[1]))
                    self.script(arg or "example.py", body, following[2],
                                int(m.group(1)) if m else 0, line)
                elif arg:
                    self.files[arg] = body
            elif info == "console":
                self.session(body, line)
        if self.checked == 0:
            sys.stdout.write("%s: no checked example\n" % self.path)
            self.failures += 1
        sys.stdout.write("%s: %d examples checked, %d failed\n"
                         % (self.path, self.checked, self.failures))
        return self.failures == 0


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    velkor = os.path.abspath(sys.argv[1])
    tree = os.path.abspath(sys.argv[2])
    results = [Page(velkor, tree, page).check() for page in sys.argv[3:]]
    sys.exit(0 if all(results) else 1)


main()
