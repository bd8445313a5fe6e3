# the host: system, run_command, run, sleep, input and ARGV; output of
# commands stays in order with print
print(system("true"), system("exit 3"), system("exit 255") >> 8)
print("before")
system("echo from system")
run("echo a; echo b")
print("after", run("true"))
print("[" + run_command("echo '  hi  '") + "]", "[" + run_command("true") + "]", "[" + run_command("printf ' \\n\\t\\f\\r '") + "]")
print(run_command("echo x; exit 3"), run_command("printf 'a\\nb'").split("\n")[1])
print(len(run_command("head -c 5000 /dev/zero | tr '\\000' x")), len(run_command("head -c 3000 /dev/zero | tr '\\000' y; echo; echo z")))
print(run_command("printf 'cut\\000here'"))
print(sleep(0), sleep(0.9), sleep(-5))
# a zero byte in a command is refused: no part of it runs
try:
    system("echo a" + chr(0) + "; echo b")
except:
    print("refused")
print(ARGV[0], len(ARGV))

# a child interpreter: input reads words, the prompt comes first; the
# script's words are in ARGV after its path
save("child.py", "a = input('? ')\nb = input('! ')\nprint(a, b, len(input('')))\nprint(ARGV[1], ARGV[2], len(ARGV))\n")
system("echo 'alpha  beta' | \"$VELKOR\" child.py one two")
save("long.py", "print(len(input('')), input(''))\n")
system("(head -c 5003 /dev/zero | tr '\\000' w; echo) | \"$VELKOR\" long.py")
system("\"$VELKOR\" long.py < /dev/null")
