# Helpers the script tests share. The runner puts this module beside every
# test, which takes them with `from testlib import *`.


# The text forms of the items, separated by spaces.
def show(items):
    return " ".join([str(v) for v in items])


# "raises" when f(*a) raises, else "ok".
def fails(f, a):
    try:
        f(*a)
    except:
        return "raises"
    return "ok"


# Runs the script src as case.py in a child interpreter (None: whatever
# case.py holds, if it exists) and returns its exit status and everything
# it printed.
def child(src):
    if src is not None:
        save("case.py", src)
    status = system("\"$VELKOR\" case.py > case.out 2>&1") >> 8
    return [status, load("case.out")]


# Prints the name of a case, the exit status of its child run and the
# exact report; with width, at most that many bytes of each line.
def case(name, src, width=0):
    r = child(src)
    out = r[1]
    if width:
        out = "\n".join([line[:width] for line in out.split("\n")])
    print("--- " + name + ": exit " + str(r[0]))
    print(out)
