# assignment forms: globals and locals, items and attributes, tuple and list
# targets (nested, swapping, unpacking a value), chained and augmented forms
from testlib import *
g = 1
def set_global():
    global g
    g = 2
    h = 3
    return h
print(set_global(), g)
# expect: 3 2

def local_shadow():
    g = 10
    return g
print(local_shadow(), g)
# expect: 10 2

d = {}
d["k"] = 1
d[2] = "two"
l = [0, 0, 0]
l[1] = 5
l[0] = 4
print(d["k"], d[2], l[0], l[1], l[2])
# expect: 1 two 4 5 0
try:
    l[-1] = 9
except:
    print("a store does not count from the end")
# expect: a store does not count from the end
try:
    l[3] = 9
except:
    print("a store past the end fails")
# expect: a store past the end fails
# an item store evaluates the container, then the value, then the key
order = []
def ev(v):
    order.append(str(v))
    return v
ev(d)[ev("key")] = ev(1)
print(order[0][:5], order[1], order[2], d["key"])
# expect: <dict 1 key 1
o = object()
o.a = 1
o.a += 2
print(o.a, o["a"])
# expect: 3 3

# module level: tuple targets are globals; values are all computed first
a, b = 1, 2
a, b = b, a
print(a, b)
# expect: 2 1
[p, q], s = [3, 4], 5
print(p, q, s)
# expect: 3 4 5
[[w, x], [y, z]] = [[6, 7], [8, 9]]
print(w, x, y, z)
# expect: 6 7 8 9
m, [n, k] = 1, "xy"
print(m, n, k)
# expect: 1 x y
calls = []
def f(v):
    calls.append(v)
    return v
a, b = f(1), f(2), f(3)
print(a, b, len(calls))
# expect: 1 2 2
t = [10, 20]
c, e = t
print(c, e, len(t))
# expect: 10 20 2
u, v = "uv"
print(u, v)
# expect: u v
d["a"], l[0] = "A", "L"
print(d["a"], l[0])
# expect: A L
two = [1, 2]
try:
    a, b, c = two
except:
    print("too few items to unpack")
# expect: too few items to unpack

def locals_unpack():
    t = [1, 2, 3]
    x, y, z = t
    x, z = z, x
    [a, [b, c]] = [x, [y, z]]
    return [a, b, c, len(t)]
print(show(locals_unpack()))
# expect: 3 2 1 3

# chained: the inner assignment must give a register (an item or a local)
a = l[1] = 7
print(a, l[1])
# expect: 7 7
l[0] = l[2] = 8
print(l[0], l[2])
# expect: 8 8
def chained():
    y = 0
    x = y = d["c"] = 3
    return [x, y, d["c"]]
print(show(chained()))
# expect: 3 3 3

# augmented forms on globals, locals, items and attributes
n = 7
n += 1
n -= 2
n *= 3
n /= 4
print(n)
# expect: 4.500000
bits = 6
bits &= 3
print(bits)
# expect: 2
bits |= 8
print(bits)
# expect: 10
bits ^= 3
print(bits)
# expect: 9
s = "a"
s += "b"
s *= 2
print(s)
# expect: abab
d["n"] = 1
d["n"] += 10
l[1] -= 10
print(d["n"], l[1])
# expect: 11 -3
class K:
    count = 0
K.count += 5
print(K.count)
# expect: 5
# += on a list builds a new list: other references keep the old one
xs = [1]
ys = xs
xs += [2]
print(len(xs), len(ys))
# expect: 2 1
def aug_local():
    i = 1
    i += i
    i *= i
    return i
print(aug_local())
# expect: 4
