# code generator errors: what parses but cannot be translated, and names
# read as globals before the same scope binds them as locals
from testlib import *

case("too few values for the targets", "a, b, c = 1, 2\n")
case("trailing comma", "x = 1,\n")
case("semicolon ending a one-line block", "if a: b;\n")
case("empty class parentheses", "class A():\n    pass\n")
case("dotted from", "from a.b import c\n")
case("assignment to a literal", "1 = x\n")
case("assignment to a sum", "a + b = 2\n")
case("star outside a call", "x = *a\n")
case("continue outside a loop", "continue\n")
case("stray else", "x = 1\nelse\n")
case("read then bound by a comprehension", "def f(l):\n    print(x)\n    return [x for x in l]\n")
case("read then bound by import", "def f():\n    print(m)\n    import m\n")
case("read then bound by def", "def f():\n    g()\n    def g():\n        pass\n")
case("module body: read then bound by for", "print(q)\nfor q in [1]:\n    pass\n")
case("global declared first compiles", "x = 1\ndef f():\n    global x\n    print(x)\n    x = 2\nf()\nprint(x)\n")
