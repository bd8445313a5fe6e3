# the right operand of > and >= is evaluated first; a[i] += 1 evaluates a and i twice
calls = []
def f(x):
    calls.append(x)
    return x
r = f(1) > f(2)
print(r, calls[0], calls[1])
# expect: 0 2 1
calls = []
r = f(3) >= f(4)
print(r, calls[0], calls[1])
# expect: 0 4 3
calls = []
r = f(5) < f(6)
print(r, calls[0], calls[1])
# expect: 1 5 6
calls = []
r = f(7) in [f(8)]
print(r, calls[0], calls[1])
# expect: 0 8 7
n = [0]
def idx():
    n[0] = n[0] + 1
    return 0
a = [10]
a[idx()] += 1
print(a[0], n[0])
# expect: 11 2
calls = []
def g(*args):
    return args
r = g(f(1), k=f(2))
print(calls[0], calls[1], r[0], r[1]["k"])
# expect: 2 1 1 2
def logic():
    a = 0
    b = 5
    x = a and f(99)
    y = b or f(98)
    print(a and b, a or b, x, y, len(calls))
logic()
# expect: 0 5 0 5 2
print(1 is 1, 1 is not 2, None is not [], [1, 2] == [1, 2], 2 not in [1], "b" in "abc")
# expect: 1 -1 -4 1 1 1
