# compile errors of the main script that tests/tables/errors.txt cannot hold:
# positions past line 99, whose number takes more columns, and programs
# without statements; each is compiled by a child interpreter, so the exact
# report and the exit status show
from testlib import *

case("line 100", "\n" * 99 + "x = $\n")
case("line 1000", "\n" * 999 + "x = 1 2\n")
case("line 10000", "\n" * 9999 + "x = (\n")
# a program without statements runs and does nothing
case("empty source", "")
case("comments only", "# one\n\n  # two\n")
status = system("\"$VELKOR\" /dev/null > case.out 2>&1") >> 8
print("--- /dev/null: exit " + str(status))
print(load("case.out"))
