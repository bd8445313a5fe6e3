# encoding limits of module images are compile errors, never wrong images;
# the largest accepted form of each limit still compiles and runs; deep
# nesting, long chains and large displays compile, and a limit that remains
# is an error that names it
def case(name, src):
    save("case.py", src)
    status = system("\"$VELKOR\" case.py > case.out 2>&1") >> 8
    print("--- " + name + ": exit " + str(status))
    # quoted source lines can be long: show at most 40 bytes of each
    print("\n".join([line[:40] for line in load("case.out").split("\n")]))

def repeat(text, n):
    out = []
    for i in range(n):
        out.append(text)
    return "".join(out)

case("line of 1019 bytes", "x = '" + "a" * 1013 + "'\nprint(len(x))\n")
case("line of 5000 bytes in a function", "def f():\n    return '" + "a" * 4987 + "'\nprint(len(f()))\n")
case("65535 lines", "\n" * 65534 + "print('last line')\n")
case("65536 lines", "\n" * 65535 + "x = 1\n")
# past the last line only what emits no line marker may stand: blank lines,
# comments, a class body's plain statements
case("comments past line 65535", "print('compiled')\n" + "# c\n" * 70000)
case("class body past line 65535", "print('compiled')\n" + "\n" * 65532 + "class A:\n    x = 1\n    pass\n")
block = repeat("a" * 99 + "\n", 655)
case("string of 65535 bytes", "x = '''" + block + "a" * 35 + "'''\nprint(len(x))\n")
case("string of 65536 bytes", "x = 1\ny = '''" + block + "a" * 36 + "'''\n")
# a line of 150 constants takes about 450 words
body = repeat("    y = [" + repeat("1, ", 149) + "1]\n", 50)
case("jump of under 32768 words", "x = 1\nwhile x:\n" + body + "    x = 0\nprint('looped')\n")
case("jump of over 32767 words", "x = 1\nwhile x:\n" + body + body + "    x = 0\n")
case("function body of over 32767 words", "def f():\n" + body + body + "    return 1\n")
# nesting: parentheses nest without limit, other expressions about a
# thousand deep, blocks two hundred deep (then a jump is too far); past
# a limit the error names it
def nest(opener, inner, closer, n):
    return opener * n + inner + closer * n
def blocks(n, inner):
    heads = ["if 1:", "while 1:", "for i in [1]:"]
    src = ""
    for d in range(n):
        src = src + "    " * d + heads[d % 3] + "\n"
    src = src + "    " * n + inner + "\n"
    d = n - 1
    while d >= 0:
        if d % 3 == 1:
            src = src + "    " * (d + 1) + "break\n"
        d = d - 1
    return src
case("1000 parentheses over two lines",
     "x = " + "(" * 500 + "\n" + nest("(", "1", ")", 500) + "\n" + ")" * 500 + "\nprint(x)\n")
case("calls 100 deep", "def f(a):\n    return a + 1\nprint(" + nest("f(", "0", ")", 100) + ")\n")
case("lists 200 deep", "x = " + nest("[", "1", "]", 200) + "\nprint(len(x))\n")
case("signs 997 deep", "x = " + "-" * 997 + "1\nprint(x)\n")
case("signs 1000 deep", "x = " + "-" * 1000 + "1\n")
case("200 nested blocks", blocks(200, "print('deep')"))
case("250 nested blocks", blocks(250, "print('deep')"))
# chains of any length, one operator or many, over lines
def chain(op, term, n):
    lines = []
    i = 0
    while i < n:
        lines.append(op.join([term for k in range(min(50, n - i))]))
        i = i + 50
    return "(" + (op + "\n").join(lines) + ")"
case("sum of 10000 terms", "x = " + chain(" + ", "1", 10000) + "\nprint(x)\n")
case("5000 strings joined by +", "x = " + chain(" + ", "'ab'", 5000) + "\nprint(len(x))\n")
case("and of 5000 names", "a = 7\nprint(" + chain(" and ", "a", 5000) + ")\n")
case("== of 3000 names", "a = 1\nprint(" + chain(" == ", "a", 3000) + ")\n")
case("> of 200 numbers", "print(" + chain(" > ", "1", 200) + ")\n")
case("in of 200 lists", "print(" + chain(" in ", "[1]", 200) + ")\n")
case("3000 attribute reads", "class A:\n    pass\na = A()\na.a = a\nx = (a" + ".a\n" * 3000 + ")\nprint(x is a)\n")
case("200 method calls", "x = ('a'" + ".replace('a', 'ab')\n" * 200 + ")\nprint(len(x))\n")
# displays and calls of any realistic size are built in pieces
def items(form, n):
    lines = []
    for i in range(n):
        lines.append(form.replace("I", str(i)))
    return ",\n".join(lines)
case("list of 10000 items", "x = [" + items("I", 10000) + "]\nprint(len(x), x[0], x[9999])\n")
case("dictionary of 10000 entries", "x = {" + items("I: I * 2", 10000) + "}\nprint(len(x), x[9999])\n")
case("call with 10000 arguments", "def f(*a):\n    return a\nx = f(" + items("I", 10000) + ")\nprint(len(x), x[9999])\n")
case("call with 300 arguments and more", "def f(*a):\n    return a\nxs = [1, 2]\n" +
     "x = f(" + items("I", 300) + ", *xs, 7)\nprint(len(x), x[299], x[300], x[301], x[302])\n")
case("function of 300 variables", "def f():\n" + items("    vI = I", 300).replace(",", "") + "\n")
# calls nest 4000 frames deep, the driver's two and the module's included;
# past that the traceback lists every frame and ends in the overflow
case("recursion 3996 deep", "def d(n):\n    if n == 0:\n        return 0\n    return 1 + d(n - 1)\nprint(d(3996))\n")
save("runaway.py", "def r(n):\n    return r(n + 1)\nr(0)\n")
status = system("\"$VELKOR\" runaway.py > runaway.out 2>&1") >> 8
report = load("runaway.out").split("\n")
print("--- recursion without end: exit " + str(status))
print(len(report), report[-2])
