# the messages of runtime errors as an uncaught error reports them: each
# one-line script runs in a child interpreter, and the line after
# "Exception:" is shown with the exit status
def message(src):
    save("case.py", src + "\n")
    status = system("\"$VELKOR\" case.py > case.out 2>&1") >> 8
    out = load("case.out")
    at = out.index("\nException:\n") + 12
    print(src + "  =>  " + str(status) + " " + out[at:len(out) - 1])

save("data.txt", "x")
for src in [
        "x = {}['k']", "x = {5: 1}[6]", "x = undefined_name", "del {}['k']", "x = [1][1]", "x = [].pop()",
        "x = 'abc'[3]", "x = 'abc'.upper", "x = None[0]", "x = [1][0:'a']", "x = 5[1:2]",
        "x = 'a'; x[0] = 1", "del [1][0]", "x = 1 in 2", "x = 1 in 'abc'", "for c in 5: pass",
        "for k in MODULES: MODULES[1] = 1", "x = len(5)",
        "x = 1 + 'a'", "x = [1] * 2", "x = 'a' - 1", "x = 1 / 'a'", "x = 2 ** None", "x = 'a' % 2", "x = 5 % 0",
        "x = 1 << 'a'", "x = 1 >> 'a'", "x = 1 & 'a'", "x = 1 | 'a'", "x = 1 ^ 'a'",
        "x = [1].index(2)", "x = 'abc'.index('z')", "x = 'a,b'.split('')", "x = [].extend(3)",
        "x = ord('ab')", "x = ord(1)", "x = chr('a')", "x = range('3')", "x = copy(5)", "assert(0)",
        "x = number(None)", "x = number('1', 99)", "x = istype(1, 'none')", "x = fpack('1')", "x = bind(1, 2)",
        "x = setmeta({}, 1)", "x = min()", "x = load('missing')", "x = mtime('missing')",
        "save('no/such/dir/f', 'x')", "x = load('p' * 4096)", "system(5)",
        "x = open('data.txt', 'r'); x.close(); x.read()", "exec(5, {})", "exec(compile('x = 1', 'c.py'), 5)",
        "x = 1(2)", "d = {}; setmeta(d, d); x = d['k']", "d = object(); d['__call__'] = d; d()",
        "x = 'ab' * 2000000000", "import no_such_module", "x = compile(5, 'c.py')",
        "x = compile('x = 1', None)", "x = BUILTINS['import'](5)",
        "save('q' + chr(0) + 'r.txt', 'x')", "x = load('data.txt' + chr(0))", "x = exists(chr(0) + 'x')",
        "x = mtime('data.txt' + chr(0) + 'x')", "x = open('q' + chr(0), 'w')", "x = open('data.txt', 'r' + chr(0))",
        "system('echo a' + chr(0) + '; echo b')", "x = run_command('echo a' + chr(0))", "run(chr(0) + 'echo b')",
        "i = BUILTINS['import']; i('data' + chr(0))",
        "sleep(2 ** 1024)", "sleep(-(2 ** 1024))", "sleep(0 * 2 ** 1024)", "sleep(2 ** 32)"]:
    message(src)
