# core builtins seen from scripts: print, range, min, max, len, copy, bind,
# assert and merge
from testlib import *

print()
print("a", 1, None, -0.5)
print("zero" + chr(0) + "byte")
print(print("inner"))

print("[" + show(range(5)) + "]", "[" + show(range(2, 5)) + "]", "[" + show(range(5, 0, -2)) + "]")
print("[" + show(range(-2, 2)) + "]", "[" + show(range(2.9)) + "]", "[" + show(range(10, 0, -3.5)) + "]")
print(len(range(3, 1)), len(range(1, 5, 0)), len(range(0, 3, 0.5)), len(range(-3)), len(range()), len(range(1, 2, 3, 4)))
print(fails(range, ["3"]), fails(range, [1, "3"]))

print(min(3, 1, 2), max(3, 1, 2), min("b", "a", "c"), max("b", "a"), min(1, "a"), max(1, "a"), min(7))
print(len(min([3, 1], [4])), max(None, 0), fails(min, []))

print(len("abc"), len([]), len([None, None]), len({"a": 1, "b": 2}), len("a" + chr(0) + "b"))
print(fails(len, [3]), fails(len, [None]), fails(len, []))

# copy is shallow, and always gives a plain dictionary with the same meta
inner = [1]
src = [inner, 2]
dup = copy(src)
dup.append(3)
inner.append(4)
print(len(src), len(dup), len(dup[0]), dup == src)
base = {"m": "from meta"}
d = {"own": 1}
setmeta(d, base)
dd = copy(d)
dd["own"] = 2
print(d["own"], dd["own"], dd["m"], getmeta(dd) == base)
print(fails(copy, [5]), fails(copy, ["s"]))

# bind makes a method: the bound value comes first; binding again
# replaces it; native functions can be bound too
def tag(self, x=None):
    return [self, x]
b = bind(tag, "me")
print(show(b()), show(b(2)), istype(b, "method"), istype(tag, "fnc"))
print(show(bind(b, "again")(3)), bind(len, "abcd")(), bind(max, 5)(7, 3))
print(fails(bind, [1, 2]))

print(assert(1), assert(-1), assert(2.5))
print(fails(assert, [0]), fails(assert, [0.9]), fails(assert, ["x"]), fails(assert, []))

# merge copies entries into its first argument, bypassing __set__
a = {"k": 1, "j": 0}
merge(a, {})
print(a["k"], len(a))
merge(a, {"k": 2, "n": 3})
print(a["k"], a["n"], len(a))
merge(a, a)
print(len(a))
class Guarded:
    def __set__(self, k, v):
        pass
g = Guarded()
g.x = 1
merge(g, {"x": 2})
print(g.x)
