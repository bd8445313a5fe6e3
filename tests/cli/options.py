"""The command line's options, each form's ARGV, output and exit status.

Every row runs velkor; a row marked python runs python3 with the same words
too (the scripts read their words from ARGV, or from sys.argv under
python3), and both must print what the row expects.
Usage: options.py VELKOR SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ADD_ERROR = "TypeError: unsupported operand type(s) for +: 'int' and 'str'\n"

VELKOR = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])

# A script that prints its words in either language.
WORDS = ("try:\n    words = ARGV\nexcept:\n    import sys\n    words = sys.argv\n"
         "print(len(words), '|'.join(words))\n")


def version():
    with open(os.path.join(SOURCE, "include", "velkor.h")) as f:
        text = f.read()
    parts = [re.search(r"#define VELKOR_VERSION_%s (\d+)" % p, text).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    return "velkor %s\n" % ".".join(parts)


def rows(here):
    image = os.path.join(here, "img.vkc")
    return [
        # (words, standard input, stdout, status, stderr's start, python too)
        (["-c", WORDS, "a", "b"], "", "3 -c|a|b\n", 0, "", True),
        (["-", "a"], WORDS, "2 -|a\n", 0, "", True),
        ([], WORDS, "1 \n", 0, "", True),
        (["words.py", "a"], "", "2 words.py|a\n", 0, "", True),
        (["--", "-c", "x"], "", "2 -c|x\n", 0, "", True),
        (["-m", "words", "z"], "", "2 %s/words.py|z\n" % here, 0, "", True),
        (["-m", "img"], "", "1 %s\n" % image, 0, "", False),
        (["/dev/stdin", "q"], WORDS, "2 /dev/stdin|q\n", 0, "", True),
        # -nopos among the script's words still reaches the compiler.
        (["-c", "1 + 'a'", "-nopos"], "", "\n\nException:\n" + ADD_ERROR, 255, "", False),
        (["-c", "1 + 'a'"], "",
         "\nFile \"<string>\", line 1, in ?\n 1 + 'a'\n\nException:\n" + ADD_ERROR, 255, "", False),
        # -i: the prompt follows in the script's globals; standard input is
        # no terminal, so its prompts go to standard error.
        (["-i", "-c", "x = 6"], "x * 7\n", "42\n", 0, ">>> ", False),
        (["-ic", "x = 6"], "x * 7\n\n'a'\n", "42\n'a'\n", 0, ">>> ", True),
        (["-i"], "1 + 1\nprint(len(ARGV))\n", "2\n1\n", 0, "velkor ", False),
        (["-i"], "1 + 1\n", "2\n", 0, "", True),
        (["-h"], "", None, 0, "", False),
        (["--help"], "", None, 0, "", False),
        (["-V"], "", version(), 0, "", False),
        (["--version"], "", version(), 0, "", False),
        (["-Z"], "", "", 2, "velkor: unknown option -Z\nusage: velkor ", False),
        (["--frob"], "", "", 2, "velkor: unknown option --frob\n", False),
        (["-c"], "", "", 2, "velkor: option -c needs an argument\n", False),
        (["-m"], "", "", 2, "velkor: option -m needs an argument\n", False),
        (["-m", "nosuch"], "", "", 1, "velkor: no module named nosuch ", False),
        (["-m", "a.b"], "", "", 1, "velkor: no module named a.b ", False),
        (["-Z"], "", "", 2, "", True),
        (["-c"], "", "", 2, "", True),
        (["-m", "nosuch"], "", "", 1, "", True),
    ]


# A script named by the shell's process substitution: a pipe, read to its end.
PIPED = ("%s <(cat words.py) a", r"2 /dev/fd/\d+\|a\n")


def run(command, words, stdin, here):
    return subprocess.run(command + words, input=stdin.encode(), cwd=here, timeout=60,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main():
    here = tempfile.mkdtemp(prefix="vk-options-")
    failures = 0
    try:
        for name in ("words.py", "-c"):
            with open(os.path.join(here, name), "w") as f:
                f.write(WORDS)
        subprocess.run([VELKOR, "-c", "save('img.vkc', compile('print(1, ARGV[0])', 'img.py'))"],
                       cwd=here, check=True)
        python = shutil.which("python3")
        for words, stdin, out, status, err, both in rows(here):
            commands = [[VELKOR]] + ([[python, "-S"]] if both and python else [])
            for command in commands:
                r = run(command, words, stdin, here)
                who = "%s %s" % (os.path.basename(command[0]), " ".join(words))
                got_out = r.stdout.decode()
                problems = []
                if r.returncode != status:
                    problems.append("status %d, expected %d" % (r.returncode, status))
                if command[0] == VELKOR:
                    if out is None and not got_out.startswith("usage: velkor "):
                        problems.append("no usage on standard output: %r" % got_out)
                    if out is not None and got_out != out:
                        problems.append("printed %r, expected %r" % (got_out, out))
                    if not r.stderr.decode().startswith(err):
                        problems.append("standard error %r, expected %r..." % (r.stderr, err))
                elif out is not None and got_out != out:
                    problems.append("printed %r, expected %r" % (got_out, out))
                for p in problems:
                    failures += 1
                    print("%s: %s" % (who, p))
        for command in [VELKOR] + ([python] if python else []):
            r = subprocess.run(["bash", "-c", PIPED[0] % command], cwd=here, timeout=60,
                               stdout=subprocess.PIPE)
            if r.returncode != 0 or not re.fullmatch(PIPED[1], r.stdout.decode()):
                failures += 1
                print("%s: printed %r, status %d" % (PIPED[0] % command, r.stdout, r.returncode))
    finally:
        shutil.rmtree(here)
    print("options: %d failed" % failures)
    sys.exit(1 if failures else 0)


main()
