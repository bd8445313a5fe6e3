# SIGINT and SIGTERM on the command line cut every wait short: the script
# stops at the call that waited, with its traceback and status 128 + the
# signal, and a command it waited for is ended. Each case runs in a child
# interpreter that a command of its own signals ($PPID, in a command the
# interpreter starts, is the interpreter), at a moment its wait is sure to
# be under way. timeout only guards against a wait that never ends.
def case(label, src):
    system("rm -f waiting fifo; mkfifo fifo")
    save("case.py", src + "\n")
    # Standard input is a pipe that stays open and empty: input waits.
    status = system("timeout 20 \"$VELKOR\" case.py 0<>fifo > case.out 2>&1") >> 8
    print("--- " + label + ": exit " + str(status))
    print(load("case.out"))

# A signal from the background once the script says it is about to wait.
def later(signal):
    return ("system('(while [ ! -f waiting ]; do sleep 0.01; done; kill -" + signal +
            " $PPID) </dev/null >/dev/null 2>&1 &')\nsave('waiting', '')\n")

case("time.sleep", "import time\n" + later("INT") + "time.sleep(30)\nprint('not reached')")
case("sleep", later("TERM") + "sleep(30)\nprint('not reached')")
case("input", later("INT") + "w = input('? ')\nprint('not reached')")
case("system", "print('before')\nsystem('kill -INT $PPID; sleep 30')\nprint('not reached')")
case("run_command", "x = run_command('kill -TERM $PPID; sleep 30')\nprint('not reached')")
case("run", "run('kill -INT $PPID; sleep 30')\nprint('not reached')")
