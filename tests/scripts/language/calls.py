def kw(*a):
    return a
r = kw(1, k=2)
print(len(r), r[0], r[1]["k"])
# expect: 2 1 2
xs = [7, 8]
r = kw(0, *xs, k=1)
print(len(r), r[0], r[1], r[2], r[3]["k"])
# expect: 4 0 7 8 1
def withkw(a, b=5, **k):
    return [a, b, k]
r = withkw(1)
print(r[0], r[1], len(r[2]))
# expect: 1 5 0
r = withkw(1, z=3)
print(r[0], r[1]["z"], len(r[2]))
# expect: 1 3 0
r = withkw(1, 2, z=3)
print(r[0], r[1], r[2]["z"])
# expect: 1 2 3
d = {"m": 1}
r = kw(**d)
print(len(r), r[0]["m"])
# expect: 1 1
r = kw(1, **d)
print(len(r), r[1]["m"])
# expect: 2 1
def df(x, y=[]):
    y.append(x)
    return y
print(len(df(1)), len(df(2)))
# expect: 1 1
def fa(a, b=a):
    return b
print(fa(4), fa(4, 5))
# expect: 4 5
def g():
    return [2, 3]
r = kw(1, *g())
print(len(r), r[0], r[1], r[2])
# expect: 3 1 2 3
def rest(a, *r):
    return r
print(len(rest(1)), rest(1, 2, 3)[1])
# expect: 0 3
try:
    rest()
except:
    print("missing argument raises")
# expect: missing argument raises
