# compile, exec and import called as builtins; the interpreter's own
# dictionaries BUILTINS and MODULES
from testlib import *

img = compile("x = 1\ny = x + 1\n", "t.py")
print(len(img) % 4, img == compile("x = 1\ny = x + 1\n", "t.py"), img == compile("x = 1\ny = x + 1\n", "u.py"))
# expect: 0 1 0
g = {}
print(exec(img, g), g["x"], g["y"], "x" in __dict__)
# expect: None 1 2 0
# module-level return gives exec its result
print(exec(compile("return 5", "r.py"), {}), exec(compile("return", "r.py"), {}))
# expect: 5 None
# exec'd code reads its own globals and falls back to the builtins; its
# functions keep those globals
g = {"base": 2}
exec(compile("def f(n):\n    return base * n + len('abc')\nz = f(10)\n", "f.py"), g)
g["base"] = 100
print(g["z"], g["f"](1))
# expect: 23 103
print(fails(exec, [5, {}]), fails(exec, [img, 5]), fails(exec, [img]))
# expect: raises raises raises
print(fails(compile, ["x = = 1", "bad.py"]), fails(compile, ["x = 1", "ok.py"]))
# expect: raises ok
# a failed compile leaves the compiler ready for the next one
print(fails(compile, ["def", "bad.py"]), len(compile("y = 2", "ok.py")) > 0)
# expect: raises 1

# import is a keyword, so the builtin is reached through BUILTINS
imp = BUILTINS["import"]
print(imp("sys")["version"], imp("sys") == MODULES["sys"], imp("BUILTINS") == BUILTINS)
# expect: velkor 1.2+SVN 1 1
print(BUILTINS["BUILTINS"] == BUILTINS, MODULES["BUILTINS"] == BUILTINS, BUILTINS["MODULES"] == MODULES)
# expect: 1 1 1
print(MODULES["__main__"] == __dict__, __name__, __dict__["__name__"], __dict__["__code__"] == MODULES["__main__"]["__code__"])
# expect: 1 __main__ __main__ 1
tk = imp("tokenize")
print(tk == MODULES["tokenize"], len(tk.tokenize("a b")), fails(imp, ["no_such_module"]))
# expect: 1 2 raises
print(float == number, BUILTINS["float"] == float, exists("."))
# expect: 0 1 1
save("m1.py", "v = 'from m1'\n")
m = imp("m1")
print(m.v, m["__name__"], exists("m1.vkc"), imp("m1") == m)
# expect: from m1 m1 1 1
