# operands are evaluated left to right, > and >= included, the container of
# in last; a[i] += 1 evaluates a and i once; an item store evaluates the
# value before the container and the key (a comparison, store or augmented
# item whose parts cannot affect one another compiles as before, with a
# swapped comparison's right operand first)
calls = []
def f(x):
    calls.append(x)
    return x
r = f(1) > f(2)
print(r, calls[0], calls[1])
# expect: 0 1 2
calls = []
r = f(3) >= f(4)
print(r, calls[0], calls[1])
# expect: 0 3 4
calls = []
r = f(5) < f(6)
print(r, calls[0], calls[1])
# expect: 1 5 6
calls = []
r = f(7) in [f(8)]
print(r, calls[0], calls[1])
# expect: 0 7 8
n = [0]
def idx():
    n[0] = n[0] + 1
    return 0
a = [10]
a[idx()] += 1
print(a[0], n[0])
# expect: 11 1
calls = []
d = {}
def box():
    calls.append("box")
    return d
box()[f("key")] = f("value")
print(calls[0], calls[1], calls[2], d["key"])
# expect: value box key value
def logic():
    a = 0
    b = 5
    x = a and f(99)
    y = b or f(98)
    print(a and b, a or b, x, y, len(calls))
logic()
# expect: 0 5 0 5 3
print(1 is 1, 1 is not 2, None is not [], [1, 2] == [1, 2], 2 not in [1], "b" in "abc")
# expect: 1 1 1 1 1 1
