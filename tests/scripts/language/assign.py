# assignment forms: globals and locals, items and attributes, tuple and list
# targets (nested, swapping, unpacking a value), chained and augmented forms
def show(items):
    return " ".join([str(v) for v in items])
g = 1
def set_global():
    global g
    g = 2
    h = 3
    return h
print(set_global(), g)

def local_shadow():
    g = 10
    return g
print(local_shadow(), g)

d = {}
d["k"] = 1
d[2] = "two"
l = [0, 0, 0]
l[1] = 5
l[0] = 4
print(d["k"], d[2], l[0], l[1], l[2])
try:
    l[-1] = 9
except:
    print("a store does not count from the end")
try:
    l[3] = 9
except:
    print("a store past the end fails")
# an item store evaluates the value, then the container, then the key
order = []
def ev(name, v):
    order.append(name)
    return v
ev("d", d)[ev("key", "key")] = ev("1", 1)
print(order[0], order[1], order[2], d["key"])
o = object()
o.a = 1
o.a += 2
print(o.a, o["a"])

# module level: tuple targets are globals; values are all computed first
a, b = 1, 2
a, b = b, a
print(a, b)
[p, q], s = [3, 4], 5
print(p, q, s)
[[w, x], [y, z]] = [[6, 7], [8, 9]]
print(w, x, y, z)
m, [n, k] = 1, "xy"
print(m, n, k)
calls = []
def f(v):
    calls.append(v)
    return v
try:
    a, b = f(1), f(2), f(3)
except:
    print("too many values", len(calls))
t = [10, 20]
c, e = t
print(c, e, len(t))
u, v = "uv"
print(u, v)
d["a"], l[0] = "A", "L"
print(d["a"], l[0])
two = [1, 2]
try:
    a, b, c = two
except:
    print("too few items to unpack")

def locals_unpack():
    t = [1, 2, 3]
    x, y, z = t
    x, z = z, x
    [a, [b, c]] = [x, [y, z]]
    return [a, b, c, len(t)]
print(show(locals_unpack()))

# chained: the value once, then every target from the left
a = l[1] = 7
print(a, l[1])
l[0] = l[2] = 8
print(l[0], l[2])
def chained():
    y = 0
    x = y = d["c"] = 3
    return [x, y, d["c"]]
print(show(chained()))

# augmented forms on globals, locals, items and attributes
n = 7
n += 1
n -= 2
n *= 3
n /= 4
print(n)
bits = 6
bits &= 3
print(bits)
bits |= 8
print(bits)
bits ^= 3
print(bits)
s = "a"
s += "b"
s *= 2
print(s)
d["n"] = 1
d["n"] += 10
l[1] -= 10
print(d["n"], l[1])
class K:
    count = 0
K.count += 5
print(K.count)
# += on a list builds a new list: other references keep the old one
xs = [1]
ys = xs
xs += [2]
print(len(xs), len(ys))
def aug_local():
    i = 1
    i += i
    i *= i
    return i
print(aug_local())
# a statement that starts with "(" or "[" right after a block, indented or
# on one line, is a statement of its own
def after_blocks(ref):
    for b in ref:
        pass
    (r, v) = ref
    if r: pass
    [s, w] = ref
    while 0:
        pass
    (5)
    return r + v + s + w
print(after_blocks([1, 2]))
if 1:
    pass
(m, n) = [3, 4]
print(m + n)
