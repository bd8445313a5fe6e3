"""Runs the examples of a manual page and compares what they print with
what the page shows, so the page cannot drift from the program.

A page marks its checked examples with the info strings of fenced blocks:

- A ```python block followed by an ```output block is one example: the code
  runs as a script (named example.py, or the name given after `python`, as
  in ```python tb.py) and its standard output must be the output block's
  text. ```output status=N expects exit status N (0 otherwise).
- A ```python NAME block with no output block after it is a file that every
  later example of the page finds in its folder (a module to import, the
  script a host runs).
- A ```console block is a session: each `$ COMMAND` line runs in /bin/sh,
  with velkor on the PATH, and the lines up to the next `$` line are its
  standard output. The commands of one block share a folder, which also
  links to the source tree's compiler/ (the driver runs from there).
- A ```c or ```cpp block followed by an ```output block is a host: a whole
  program, built against the library by the build itself (with the flags
  of the rest of the build and every warning an error), and run here in a
  folder holding the page's files; its output is compared as a script's.
- A ```c or ```cpp block with no output block is a fragment: its lines are
  statements, built as the body of a function that gives them the names
  fragments lean on (FRAGMENT_CONTEXT below: the interpreter `vm`, a
  dictionary `order`, a source `text` of `length` bytes, a `result` handle
  and `use`, which takes a number), never run, since it prints nothing to
  compare. Its unused names are no warning: a fragment shows a call, not
  what a program goes on to do with it.
- A block whose argument is a path into the source tree (it holds a `/`,
  as ```python examples/embed/rules.py) quotes that file: its text must be
  found in the file as it is.
- A ```prompt block is a session at the interactive prompt: tests/cli/
  prompt.py types its entries through a pseudo-terminal and checks it.

Every example runs in a fresh temporary folder. A page with no checked
example fails, since its check would prove nothing.

Usage: doccheck.py VELKOR SOURCE_TREE [--programs DIR] PAGE...
       doccheck.py --sources DIR PAGE
The second form, run by the build's configuration, writes the sources of a
page's hosts and fragments into DIR and lists them, one a line; the first
then runs the hosts built from them, found in DIR under the same names.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)(?:[ \t]+(.*?))?[ \t]*$")
STATUS = re.compile(r"^status=(\d+)$")
HOSTS = {"c": ".c", "cpp": ".cpp"}

# What a fragment is built inside: the headers and the names it may use.
FRAGMENT_CONTEXT = """#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "velkor.h"

void use(double number);

void fragment(velkor *vm, velkor_value *order, const char *text, size_t length) {
  velkor_value *result = NULL;
  {
"""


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


def read_blocks(path):
    with open(path, encoding="utf-8") as f:
        return list(blocks(f.read()))


def host_sources(path, found):
    """Yields (block index, file name, source) for each C and C++ block: a
    host (followed by an output block) or a fragment, numbered in page order."""
    stem = os.path.splitext(os.path.basename(path))[0]
    where = '#line %d "' + os.path.abspath(path) + '"\n'
    hosts = [k for k, block in enumerate(found) if block[0] in HOSTS and "/" not in block[1]]
    for n, k in enumerate(hosts, 1):
        info, _, body, line = found[k]
        if k + 1 < len(found) and found[k + 1][0] == "output":
            yield k, "%s-%d%s" % (stem, n, HOSTS[info]), where % line + body
        else:
            source = FRAGMENT_CONTEXT + where % line + body + "  }\n}\n"
            yield k, "%s-%d-fragment%s" % (stem, n, HOSTS[info]), source


def write_sources(folder, path):
    """Writes a page's hosts and fragments into folder (leaving a file that
    has not changed as it is, so the build does not build it again) and
    prints their paths."""
    os.makedirs(folder, exist_ok=True)
    for _, name, source in host_sources(path, read_blocks(path)):
        target = os.path.join(folder, name)
        try:
            with open(target, encoding="utf-8") as f:
                same = f.read() == source
        except OSError:
            same = False
        if not same:
            with open(target, "w", encoding="utf-8") as f:
                f.write(source)
        print(target)


class Page:
    def __init__(self, velkor, tree, programs, path):
        self.velkor = velkor
        self.tree = tree
        self.programs = programs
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

    def fail(self, line, why):
        self.failures += 1
        sys.stdout.write("%s:%d: %s\n" % (self.path, line, why))

    def compare(self, line, what, expected, actual):
        self.checked += 1
        if expected != actual:
            self.fail(line, "%s\n--- the page shows:\n%s--- it printed:\n%s"
                      % (what, expected, actual))

    def run(self, command, script, expected, status, line):
        """Runs command in a fresh folder with the page's files (and script,
        a file name and its text, if given) and compares its standard output
        and exit status with the page's."""
        tmp = self.folder()
        try:
            if script is not None:
                with open(os.path.join(tmp, script[0]), "w", encoding="utf-8") as f:
                    f.write(script[1])
            run = subprocess.run(command, cwd=tmp, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        finally:
            shutil.rmtree(tmp)
        actual = run.stdout.decode("utf-8", "backslashreplace")
        if run.returncode != status:
            actual += "[exit status %d, expected %d]\n" % (run.returncode, status)
        self.compare(line, "example " + os.path.basename(command[-1]), expected, actual)

    def host(self, name, source, expected, status, line):
        if self.programs is None:
            raise SystemExit("%s:%d: a host example, and no --programs folder" % (self.path, line))
        written = os.path.join(self.programs, name)
        base = os.path.splitext(written)[0]
        try:
            with open(written, encoding="utf-8") as f:
                built = f.read() == source and os.path.getmtime(base) >= os.path.getmtime(written)
        except OSError:
            built = False
        if not built:
            self.fail(line, "the host is not built from the page as it is: build again")
            return
        self.run([base], None, expected, status, line)

    def quote(self, name, body, line):
        self.checked += 1
        try:
            with open(os.path.join(self.tree, name), encoding="utf-8") as f:
                found = body in f.read()
        except OSError as e:
            self.fail(line, "the quoted file cannot be read: %s" % e)
            return
        if not found:
            self.fail(line, "the text is not found in %s as the page quotes it" % name)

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

    def expected_status(self, following):
        m = STATUS.match(following[1]) if following[1] else None
        if following[1] and not m:
            raise SystemExit("%s:%d: unknown output marker %r"
                             % (self.path, following[3], following[1]))
        return int(m.group(1)) if m else 0

    def check(self):
        found = read_blocks(self.path)
        sources = {k: (name, source) for k, name, source in host_sources(self.path, found)}
        fragments = 0
        for k, (info, arg, body, line) in enumerate(found):
            following = found[k + 1] if k + 1 < len(found) else None
            if "/" in arg:
                self.quote(arg, body, line)
            elif info == "python":
                if following and following[0] == "output":
                    self.run([self.velkor, arg or "example.py"], (arg or "example.py", body),
                             following[2], self.expected_status(following), line)
                elif arg:
                    self.files[arg] = body
            elif info in HOSTS:
                name, source = sources[k]
                if following and following[0] == "output":
                    self.host(name, source, following[2], self.expected_status(following), line)
                else:
                    fragments += 1
            elif info == "console":
                self.session(body, line)
        if self.checked == 0:
            sys.stdout.write("%s: no checked example\n" % self.path)
            self.failures += 1
        sys.stdout.write("%s: %d examples checked, %d failed%s\n"
                         % (self.path, self.checked, self.failures,
                            ", %d fragments built" % fragments if fragments else ""))
        return self.failures == 0


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--sources":
        write_sources(args[1], args[2])
        return
    if len(args) < 3:
        raise SystemExit(__doc__)
    velkor, tree, programs = os.path.abspath(args[0]), os.path.abspath(args[1]), None
    pages = args[2:]
    if pages[0] == "--programs" and len(pages) > 2:
        programs, pages = os.path.abspath(pages[1]), pages[2:]
    results = [Page(velkor, tree, programs, page).check() for page in pages]
    sys.exit(0 if all(results) else 1)


main()
