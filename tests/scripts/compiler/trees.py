# the parser as scripts reach it: parse.parse gives the compiler's own tree
# of token records [type, val, line, col, items], shown as
# type:value[items]; @line,column where the position is the point
import tokenize
import parse

def visible(s):
    return s.replace("\n", "\\n").replace("\r", "\\r")

def show(t, pos):
    if t is None:
        return "None"
    if t[0] == "string":
        s = "string:\"" + t[1] + "\""
    else:
        s = t[0] + ":" + str(t[1])
    if pos:
        s = s + "@" + str(t[2]) + "," + str(t[3])
    if t[4] is not None:
        s = s + "[" + ", ".join([show(x, pos) for x in t[4]]) + "]"
    return s

def tree(src):
    print(visible(src) + "  =>  " + show(parse.parse(src, tokenize.tokenize(src)), 0))

def at(src):
    print(visible(src) + "  =>  " + show(parse.parse(src, tokenize.tokenize(src)), 1))

tree("a = b = 1")
tree("a - b - c")
tree("a ** b ** c")
tree("-a ** b")
tree("a ** -b")
tree("x = -3")
tree("x = -y")
tree("- -5")
tree("-(5)")
tree("+5")
tree("+y")
tree("~y")
tree("2 - -3")
tree("-2 ** 2")
tree("x = -0x10")
tree("x = -2.5")
tree("x = -3.14159265")
tree("x = -1234567890123456789012345678901")
tree("not a in b")
tree("not a and b")
tree("not a & b")
tree("a not in b")
tree("a is not b")
tree("a in not b")
tree("a < b < c")
tree("a == b != c is d in e not in f is not g")
tree("a << 1 < b")
tree("a & b == c")
tree("a or b and c")
tree("a | b ^ c & d")
tree("a and b & c")
tree("-a * b")
tree("x if c else y if d else z")
tree("lambda: 1")
tree("lambda a, b=1, *c: a + b")
tree("1, 2, 3")
tree("(1, 2), 3")
tree("x = ',', 1")
tree("a, b = b, a")
tree("f(a, *c)")
tree("f(*c, a, *d)")
tree("f()")
tree("f(a,)")
tree("f((a, b), c)")
tree("f(a)(b)")
tree("a.b.c")
tree("a[i]")
tree("a[1:2]")
tree("a[:2]")
tree("a[1:]")
tree("a[:]")
tree("a[1:2:]")
tree("[x for x in y]")
tree("[x * y for x in a if x for y in b if y]")
tree("{k: v for k, v in d}")
tree("[1, 2,]")
tree("{1: 2, 3: 4}")
tree("{1: 2,}")
tree("for k in d: pass")
tree("for k, v in d:\n    pass\nelse:\n    e\n")
tree("while a:\n    b\nelse:\n    c\n")
tree("if a:\n    if b:\n        c\nelse:\n    d\n")
tree("if a:\n    b\nc\n")
tree("try:\n    a\nexcept:\n    b\n")
tree("try:\n    a\nexcept Exception:\n    b\n")
tree("class A(B):\n    x = 1\n    def m(self):\n        pass\n")
tree("class A: pass")
tree("class A(): pass")
tree("def f(a, b=1, *c):\n    return a\n")
tree("@d\n@e(1)\ndef f():\n    pass\n")
tree("@d\nclass A:\n    pass\n")
tree("return a, b")
tree("raise")
tree("assert a")
tree("assert a, 'm'")
tree("import a, b as c")
tree("from m import x")
tree("from m import x as y, z")
tree("from m import (x, y,)")
tree("from m import *")
tree("from m import *; y")
tree("global a, b")
tree("del a[1], b[2]")
tree("del a, (b, c)")
tree("x = 1;")
tree("\n\n# c\nx\n\n")
tree("while a: b; c")
tree("x += y * 2")
tree("x **= y")
tree("x >>= 2")
tree("a.b[c] = d")
at("if a: b\nelif c: d\nelif e: f\nelse: g")
at("import a, b")
at("import a")
at("a < b <= c")
# a failed parse leaves the parser ready for the next one
try:
    tree("x = (")
except:
    print("failed parse")
tree("y")
