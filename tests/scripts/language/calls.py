# calls: positional arguments and *x spread in every position, in order;
# arguments are evaluated left to right before the call; keyword arguments
# are compile errors (tests/tables/errors.txt)
def kw(*a):
    return a
def show(xs):
    return " ".join([str(x) for x in xs])
xs = [7, 8]
print(show(kw(0, *xs)), show(kw(*xs, 0)), show(kw(*xs, 1, *xs)), show(kw(*[], *xs)))
# expect: 0 7 8 7 8 0 7 8 1 7 8 7 8
def g():
    return [2, 3]
r = kw(1, *g())
print(len(r), r[0], r[1], r[2])
# expect: 3 1 2 3
order = []
def ev(name, v):
    order.append(name)
    return v
kw(ev("a", 1), *ev("*b", [2]), ev("c", 3), *ev("*d", [4]))
print(" ".join(order))
# expect: a *b c *d
def df(x, y=None):
    if y is None:
        y = []
    y.append(x)
    return y
print(len(df(1)), len(df(2)))
# expect: 1 1
def rest(a, *r):
    return r
print(len(rest(1)), rest(1, 2, 3)[1])
# expect: 0 3
try:
    rest()
except:
    print("missing argument raises")
# expect: missing argument raises
