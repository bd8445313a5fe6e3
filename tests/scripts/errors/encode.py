# code generator errors: what parses but cannot be translated, and names
# read as globals before the same scope binds them as locals
from testlib import *

case("too few values for the targets", "a, b, c = 1, 2\n")
# expect: --- too few values for the targets: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: a, b, c = 1, 2
# expect:               ^
# expect:
# expect:
case("trailing comma", "x = 1,\n")
# expect: --- trailing comma: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: x = 1,
# expect:             ^
# expect:
# expect:
case("semicolon ending a one-line block", "if a: b;\n")
# expect: --- semicolon ending a one-line block: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: if a: b;
# expect:               ^
# expect:
# expect:
case("empty class parentheses", "class A():\n    pass\n")
# expect: --- empty class parentheses: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: class A():
# expect:       ^
# expect:
# expect:
case("dotted from", "from a.b import c\n")
# expect: --- dotted from: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: from a.b import c
# expect:             ^
# expect:
# expect:
case("assignment to a literal", "1 = x\n")
# expect: --- assignment to a literal: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: 1 = x
# expect:       ^
# expect:
# expect:
case("assignment to a sum", "a + b = 2\n")
# expect: --- assignment to a sum: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: a + b = 2
# expect:         ^
# expect:
# expect:
case("star outside a call", "x = *a\n")
# expect: --- star outside a call: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: x = *a
# expect:           ^
# expect:
# expect:
case("continue outside a loop", "continue\n")
# expect: --- continue outside a loop: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: continue
# expect:       ^
# expect:
# expect:
case("stray else", "x = 1\nelse\n")
# expect: --- stray else: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    2: else
# expect:       ^
# expect:
# expect:
case("break outside a loop", "x = 1\nbreak\n")
# expect: --- break outside a loop: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    2: break
# expect:       ^
# expect:
# expect:
case("break in a function inside a loop", "while 1:\n    def f():\n        break\n")
# expect: --- break in a function inside a loop: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    3:         break
# expect:               ^
# expect:
# expect:
case("assignment to a call", "f(x) = 1\n")
# expect: --- assignment to a call: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: f(x) = 1
# expect:        ^
# expect:
# expect:
case("chained assignment", "a = b = 1\n")
# expect: --- chained assignment: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: a = b = 1
# expect:         ^
# expect:
# expect:
case("del of a name", "x = 1\ndel x\n")
# expect: --- del of a name: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    2: del x
# expect:           ^
# expect:
# expect:
case("dotted import", "import a.b\n")
# expect: --- dotted import: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: import a.b
# expect:               ^
# expect:
# expect:
case("dotted keyword", "f(a.b=1)\n")
# expect: --- dotted keyword: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: f(a.b=1)
# expect:          ^
# expect:
# expect:
case("from importing two names", "from m import a, b\n")
# expect: --- from importing two names: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: from m import a, b
# expect:                      ^
# expect:
# expect:
case("try without except", "try:\n    pass\n")
# expect: --- try without except: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: try:
# expect:       ^
# expect:
# expect:
case("for over two targets", "for a, b in [[1, 2]]:\n    pass\n")
# expect: --- for over two targets: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: encode
# expect:    1: for a, b in [[1, 2]]:
# expect:            ^
# expect:
# expect:
case("read then bound by assignment", "def f():\n    print(x)\n    x = 1\n")
# expect: --- read then bound by assignment: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    3:     x = 1
# expect:           ^
# expect:
# expect:
case("read by its own assignment", "def f():\n    n = n + 1\n")
# expect: --- read by its own assignment: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    2:     n = n + 1
# expect:           ^
# expect:
# expect:
case("read then bound by the loop it is the iterable of", "def f():\n    for x in x:\n        pass\n")
# expect: --- read then bound by the loop it is the iterable of: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    2:     for x in x:
# expect:               ^
# expect:
# expect:
case("read then bound by a comprehension", "def f(l):\n    print(x)\n    return [x for x in l]\n")
# expect: --- read then bound by a comprehension: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    3:     return [x for x in l]
# expect:                         ^
# expect:
# expect:
case("read then bound by import", "def f():\n    print(m)\n    import m\n")
# expect: --- read then bound by import: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    3:     import m
# expect:                  ^
# expect:
# expect:
case("read then bound by def", "def f():\n    g()\n    def g():\n        pass\n")
# expect: --- read then bound by def: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    3:     def g():
# expect:               ^
# expect:
# expect:
case("module body: read then bound by for", "print(q)\nfor q in [1]:\n    pass\n")
# expect: --- module body: read then bound by for: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: UnboundLocalError
# expect:    2: for q in [1]:
# expect:           ^
# expect:
# expect:
case("global declared first compiles", "x = 1\ndef f():\n    global x\n    print(x)\n    x = 2\nf()\nprint(x)\n")
# expect: --- global declared first compiles: exit 0
# expect: 1
# expect: 2
# expect:
