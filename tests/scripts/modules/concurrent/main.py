# Eight importers at once of a module edited just before each round: every
# one runs the module as edited, none meets a cache another is writing, and
# no temporary file is left.
def source(r):
    lines = ["VALUE = " + str(r)]
    for i in range(300):
        lines.append("def f" + str(i) + "(a):\n    return a + " + str(i * r))
    return "\n".join(lines) + "\n"

save("importer.py", "import shared\nprint(shared.VALUE)\n")
wrong = []
for r in range(4):
    save("shared.py", source(r))
    system("for i in 1 2 3 4 5 6 7 8; do \"$VELKOR\" importer.py > out$i.txt 2>&1 & done; wait")
    for i in range(1, 9):
        out = load("out" + str(i) + ".txt")
        if out != str(r) + "\n":
            wrong.append(out)
print(len(wrong), run_command("ls | grep -c tmp"))
# expect: 0 0
if wrong:
    print(wrong[0])
