"""Runs a table of cases: each row a source and what running it as a main
script gives. Every row runs in a fresh temporary folder, under velkor and,
to check the expectation itself, under the python3 that runs this script.

Usage: run.py VELKOR TABLE [--bless]

A table is a text file. Lines before the first row are a comment. A row is
a line "=== NAME", the source's lines, a line naming the kind of result,
and the expected lines:

- "--- output": velkor prints exactly these lines and exits with status 0;
  python3 running the same source prints the same.
- "--- error": the source is not Python either. velkor ends with status 255
  and reports a compile error whose lines (message, file line, quoted line
  and caret) are these; python3 refuses the source with a SyntaxError.
- "--- unsupported": Python that velkor does not support yet: velkor
  reports the compile error as for "--- error", and python3 compiles the
  source.
- "--- exits N": velkor and python3 both print these lines, write the same
  to standard error and end with status N (sys.exit and SystemExit).
- "--- raises": the source ends with an error nothing handles. The lines
  before the last are what it prints first; the last is the last line of
  the report, the kind and the message as Python prints them. velkor
  prints the lines, then its report ending in that line, and exits with
  status 255; python3 prints the lines and ends its traceback on standard
  error with that line.

--bless rewrites each row's expected lines, after a reviewed change: an
output row's from what python3 prints, an error row's from velkor's report.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

KINDS = ("output", "error", "unsupported", "raises", "exits")


def rows(path):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    found = []
    row = None
    part = None
    for n, line in enumerate(lines, 1):
        if line.startswith("=== "):
            row = {"name": line[4:], "line": n, "source": [], "kind": None, "expected": []}
            found.append(row)
            part = row["source"]
        elif line.startswith("--- ") and row is not None and row["kind"] is None:
            row["kind"] = line[4:]
            if row["kind"].startswith("exits "):
                row["status"] = int(row["kind"][6:])
                row["kind"] = "exits"
            if row["kind"] not in KINDS:
                sys.exit("%s:%d: unknown kind %r" % (path, n, row["kind"]))
            part = row["expected"]
        elif part is not None:
            part.append(line)
    for row in found:
        if row["kind"] is None:
            sys.exit("%s:%d: row %r has no result" % (path, row["line"], row["name"]))
    return found


def run(cmd, source):
    with tempfile.TemporaryDirectory(prefix="vk-table-") as tmp:
        with open(os.path.join(tmp, "case.py"), "w", encoding="latin-1") as f:
            f.write(source)
        p = subprocess.run(cmd + ["case.py"], cwd=tmp, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


PYTHON_COMPILES = ("import sys\ntry:\n    compile(open(sys.argv[1], 'rb').read(), "
                   "sys.argv[1], 'exec')\nexcept SyntaxError:\n    sys.exit(3)\n")


def check(velkor, row):
    """The faults of one row, as lines of text."""
    source = "\n".join(row["source"]) + "\n"
    expected = "\n".join(row["expected"]) + "\n"
    faults = []
    status, out, err = run([velkor], source)
    if row["kind"] == "output":
        if status != 0 or out != expected:
            faults.append("velkor: status %d, printed\n%s%s" % (status, out, err))
        status, out, err = run([sys.executable], source)
        if status != 0 or out != expected:
            faults.append("python3: status %d, printed\n%s%s" % (status, out, err))
        return faults
    if row["kind"] == "exits":
        expected = "".join(line + "\n" for line in row["expected"])
        _, _, python_err = run([sys.executable], source)
        if status != row["status"] or out != expected or err != python_err:
            faults.append("velkor: status %d, printed\n%s%s" % (status, out, err))
        status, out, err = run([sys.executable], source)
        if status != row["status"] or out != expected:
            faults.append("python3: status %d, printed\n%s%s" % (status, out, err))
        return faults
    if row["kind"] == "raises":
        printed = "".join(line + "\n" for line in row["expected"][:-1])
        last = row["expected"][-1]
        if status != 255 or not out.startswith(printed) or \
                not out.endswith("\nException:\n" + last + "\n"):
            faults.append("velkor: status %d, printed\n%s%s" % (status, out, err))
        status, out, err = run([sys.executable], source)
        if status != 1 or out != printed or err.rstrip("\n").split("\n")[-1] != last:
            faults.append("python3: status %d, printed\n%s%s" % (status, out, err))
        return faults
    report = "\n\nException:\n" + expected + "\n"
    if status != 255 or out != report:
        faults.append("velkor: status %d, printed\n%s%s" % (status, out, err))
    status, _, err = run([sys.executable, "-c", PYTHON_COMPILES], source)
    if row["kind"] == "error" and status != 3:
        faults.append("python3 compiles this source (status %d)\n%s" % (status, err))
    if row["kind"] == "unsupported" and status != 0:
        faults.append("python3 does not compile this source (status %d)\n%s" % (status, err))
    return faults


def bless(velkor, table, found):
    with open(table, encoding="latin-1") as f:
        lines = f.read().split("\n")
    # from the last row up, so that the line numbers of the others hold
    for row in reversed(found):
        source = "\n".join(row["source"]) + "\n"
        if row["kind"] in ("output", "exits"):
            out = run([sys.executable], source)[1]
        elif row["kind"] == "raises":
            _, out, err = run([sys.executable], source)
            out = out + err.rstrip("\n").split("\n")[-1] + "\n"
        else:
            out = run([velkor], source)[1]
            if out.startswith("\n\nException:\n") and out.endswith("\n\n"):
                out = out[len("\n\nException:\n"):-1]
        start = row["line"] + len(row["source"]) + 1
        lines[start:start + len(row["expected"])] = out[:-1].split("\n")
    with open(table, "w", encoding="latin-1") as f:
        f.write("\n".join(lines))


def main():
    velkor = os.path.abspath(sys.argv[1])
    table = sys.argv[2]
    failed = 0
    found = rows(table)
    if "--bless" in sys.argv:
        bless(velkor, table, found)
        found = rows(table)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda row: check(velkor, row), found))
    for row, faults in zip(found, results):
        if faults:
            failed += 1
            print("--- %s:%d: %s" % (table, row["line"], row["name"]))
            for fault in faults:
                print(fault)
    print("%d of %d rows failed" % (failed, len(found)))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
