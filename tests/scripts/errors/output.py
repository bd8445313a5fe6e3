# standard output that cannot be written: a full device (/dev/full) or a
# closed descriptor. Each case runs in a child interpreter; shown are its
# exit status, what it wrote on standard error and the files it left, each
# followed by its contents
def case(label, redirect, src):
    system("rm -f case.py *.txt")
    save("case.py", src + "\n")
    status = system("\"$VELKOR\" case.py " + redirect + " 2> err") >> 8
    left = run_command("for f in *.txt; do [ -f $f ] && echo $f: $(cat $f); done").replace("\n", ", ")
    print(label + " " + redirect + "  =>  " + str(status) + " [" + load("err").strip() + "] " + left)

cases = [
    ["nothing printed", "x = 1"],
    ["short output", "print('hi')"],
    # the first write that fails stops the script
    ["long output", "for i in range(20000):\n    print('line', i)\nsave('after.txt', 'ran on')"],
    # caught, the failure still ends the process with the error status
    ["caught", "try:\n    for i in range(20000):\n        print('line', i)\nexcept:\n    save('caught.txt', 'yes')"],
    ["uncaught error", "x = 1 + 'a'"]]
for redirect in ["> /dev/full", ">&-"]:
    for c in cases:
        case(c[0], redirect, c[1])
# a file opened while standard output is closed does not take its place:
# flushing standard output (before system) writes nothing into the file
case("file opened", ">&-", "f = open('log.txt', 'w')\nprint('to standard output')\nsystem('true')\nf.write('to the file')\nf.close()")
