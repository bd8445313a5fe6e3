# the parser as scripts reach it: parse.parse gives the compiler's own tree
# of Token nodes, shown as type:value[items]; @line,column where the
# position is the point
import tokenize
import parse

def visible(s):
    return s.replace("\n", "\\n").replace("\r", "\\r")

def show(t, pos):
    if t is None:
        return "None"
    if t.type == "string":
        s = "string:\"" + t.val + "\""
    else:
        s = t.type + ":" + str(t.val)
    if pos:
        s = s + "@" + str(t.pos[0]) + "," + str(t.pos[1])
    if t.items is not None:
        s = s + "[" + ", ".join([show(x, pos) for x in t.items]) + "]"
    return s

def tree(src):
    print(visible(src) + "  =>  " + show(parse.parse(src, tokenize.tokenize(src)), 0))

def at(src):
    print(visible(src) + "  =>  " + show(parse.parse(src, tokenize.tokenize(src)), 1))

tree("a = b = 1")
# expect: a = b = 1  =>  symbol:=[name:a, symbol:=[name:b, number:1]]
tree("a - b - c")
# expect: a - b - c  =>  symbol:-[symbol:-[name:a, name:b], name:c]
tree("a ** b ** c")
# expect: a ** b ** c  =>  symbol:**[symbol:**[name:a, name:b], name:c]
tree("x = -3")
# expect: x = -3  =>  symbol:=[name:x, number:-3]
tree("x = -y")
# expect: x = -y  =>  symbol:=[name:x, symbol:-[number:0, name:y]]
tree("- -5")
# expect: - -5  =>  number:5
tree("-(5)")
# expect: -(5)  =>  number:-5
tree("2 - -3")
# expect: 2 - -3  =>  symbol:-[number:2, number:-3]
tree("-2 ** 2")
# expect: -2 ** 2  =>  symbol:-[number:0, symbol:**[number:2, number:2]]
tree("x = -0x10")
# expect: x = -0x10  =>  symbol:=[name:x, number:-0x10]
tree("x = -2.5")
# expect: x = -2.5  =>  symbol:=[name:x, number:-2.5]
tree("x = -3.14159265")
# expect: x = -3.14159265  =>  symbol:=[name:x, number:-3.14159265]
tree("x = -1234567890123456789012345678901")
# expect: x = -1234567890123456789012345678901  =>  symbol:=[name:x, symbol:-[number:0, number:1234567890123456789012345678901]]
tree("not a in b")
# expect: not a in b  =>  symbol:not[symbol:in[name:a, name:b]]
tree("not a and b")
# expect: not a and b  =>  symbol:and[symbol:not[name:a], name:b]
tree("a not in b")
# expect: a not in b  =>  symbol:notin[name:a, name:b]
tree("a is not b")
# expect: a is not b  =>  symbol:isnot[name:a, name:b]
tree("a in not b")
# expect: a in not b  =>  symbol:in[name:a, symbol:not[name:b]]
tree("1, 2, 3")
# expect: 1, 2, 3  =>  tuple:,[number:1, number:2, number:3]
tree("(1, 2), 3")
# expect: (1, 2), 3  =>  tuple:,[number:1, number:2, number:3]
tree("x = ',', 1")
# expect: x = ',', 1  =>  symbol:=[name:x, tuple:,[string:",", number:1]]
tree("a, b = b, a")
# expect: a, b = b, a  =>  symbol:=[tuple:,[name:a, name:b], tuple:,[name:b, name:a]]
tree("f(a, b=1, *c, **d)")
# expect: f(a, b=1, *c, **d)  =>  call:$[name:f, name:a, symbol:=[name:b, number:1], args:*[name:c], nargs:**[name:d]]
tree("f()")
# expect: f()  =>  call:$[name:f]
tree("f(a,)")
# expect: f(a,)  =>  call:$[name:f, name:a]
tree("f((a, b), c)")
# expect: f((a, b), c)  =>  call:$[name:f, tuple:,[name:a, name:b], name:c]
tree("f(a ',')")
# expect: f(a ',')  =>  call:$[name:f, name:a, string:","]
tree("f(a b)")
# expect: f(a b)  =>  call:$[name:f, name:a, name:b]
tree("f(a)(b)")
# expect: f(a)(b)  =>  call:$[call:$[name:f, name:a], name:b]
tree("a.b.c")
# expect: a.b.c  =>  get:.[get:.[name:a, string:"b"], string:"c"]
tree("a[i]")
# expect: a[i]  =>  get:.[name:a, name:i]
tree("a[1:2]")
# expect: a[1:2]  =>  get:.[name:a, slice::[number:1, number:2]]
tree("a[:2]")
# expect: a[:2]  =>  get:.[name:a, slice::[symbol:None, number:2]]
tree("a[1:]")
# expect: a[1:]  =>  get:.[name:a, slice::[number:1, symbol:None]]
tree("a[:]")
# expect: a[:]  =>  get:.[name:a, slice::[symbol:None, symbol:None]]
tree("a[1:2:3]")
# expect: a[1:2:3]  =>  get:.[name:a, slice::[number:1, number:2, number:3]]
tree("a[1:2:]")
# expect: a[1:2:]  =>  get:.[name:a, slice::[number:1, number:2, symbol:None]]
tree("a[1, 2]")
# expect: a[1, 2]  =>  get:.[name:a, tuple:,[number:1, number:2]]
tree("[x for x in y]")
# expect: [x for x in y]  =>  comp:[][name:x, name:x, name:y]
tree("[1, 2,]")
# expect: [1, 2,]  =>  list:[][number:1, number:2]
tree("{1: 2, 3: 4}")
# expect: {1: 2, 3: 4}  =>  dict:{}[number:1, number:2, number:3, number:4]
tree("{1, 2}")
# expect: {1, 2}  =>  dict:{}[number:1, number:2]
tree("for k in d: pass")
# expect: for k in d: pass  =>  for:for[name:k, name:d, pass:pass]
tree("if a:\n    if b:\n        c\nelse:\n    d\n")
# expect: if a:\n    if b:\n        c\nelse:\n    d\n  =>  if:if[elif:elif[name:a, if:if[elif:elif[name:b, name:c]]], else:else[name:d]]
tree("if a:\n    b\nc\n")
# expect: if a:\n    b\nc\n  =>  statements:;[if:if[elif:elif[name:a, name:b]], name:c]
tree("try:\n    a\nexcept:\n    b\nexcept E:\n    c\n")
# expect: try:\n    a\nexcept:\n    b\nexcept E:\n    c\n  =>  try:try[name:a, except:except[symbol:None, name:b], except:except[name:E, name:c]]
tree("class A(B):\n    x = 1\n    def m(self):\n        pass\n")
# expect: class A(B):\n    x = 1\n    def m(self):\n        pass\n  =>  class:class[call:$[name:A, name:B], methods:methods[symbol:=[name:x, number:1], def:def[name:m, symbol:():[name:self], pass:pass]]]
tree("class A: pass")
# expect: class A: pass  =>  class:class[name:A, methods:methods[pass:pass]]
tree("def f(a, b=1, *c, **d):\n    return a\n")
# expect: def f(a, b=1, *c, **d):\n    return a\n  =>  def:def[name:f, symbol:():[name:a, symbol:=[name:b, number:1], args:*[name:c], nargs:**[name:d]], return:return[name:a]]
tree("return a, b")
# expect: return a, b  =>  return:return[tuple:,[name:a, name:b]]
tree("raise")
# expect: raise  =>  raise:raise
tree("from m import x")
# expect: from m import x  =>  from:from[name:m, name:x]
tree("from m import *")
# expect: from m import *  =>  from:from[name:m, args:*[]]
tree("from m import *; y")
# expect: from m import *; y  =>  statements:;[from:from[name:m, args:*[]], name:y]
tree("global a, b")
# expect: global a, b  =>  globals:globals[name:a, name:b]
tree("del a[1], b[2]")
# expect: del a[1], b[2]  =>  del:del[get:.[name:a, number:1], get:.[name:b, number:2]]
tree("a << 1 < b")
# expect: a << 1 < b  =>  symbol:<<[name:a, symbol:<[number:1, name:b]]
tree("a & b == c")
# expect: a & b == c  =>  symbol:&[name:a, symbol:==[name:b, name:c]]
tree("a or b and c")
# expect: a or b and c  =>  symbol:or[name:a, symbol:and[name:b, name:c]]
tree("a | b ^ c & d")
# expect: a | b ^ c & d  =>  symbol:|[name:a, symbol:^[name:b, symbol:&[name:c, name:d]]]
tree("x = 1;")
# expect: x = 1;  =>  symbol:=[name:x, number:1]
tree("\n\n# c\nx\n\n")
# expect: \n\n# c\nx\n\n  =>  name:x
tree("while a: b; c")
# expect: while a: b; c  =>  while:while[name:a, statements:;[name:b, name:c]]
tree("x += y * 2")
# expect: x += y * 2  =>  symbol:+=[name:x, symbol:*[name:y, number:2]]
at("if a: b\nelif c: d\nelif e: f\nelse: g")
# expect: if a: b\nelif c: d\nelif e: f\nelse: g  =>  if:if@1,1[elif:elif@1,1[name:a@1,4, name:b@1,7], elif:elif@2,1[name:c@2,6, name:d@2,9], elif:elif@3,1[name:e@3,6, name:f@3,9], else:else@4,1[name:g@4,7]]
at("import a, b")
# expect: import a, b  =>  import:import@1,9[name:a@1,8, name:b@1,11]
at("import a")
# expect: import a  =>  import:import@1,8[name:a@1,8]
# a failed parse leaves the parser ready for the next one
try:
    tree("x = (")
except:
    print("failed parse")
# expect: failed parse
tree("y")
# expect: y  =>  name:y
