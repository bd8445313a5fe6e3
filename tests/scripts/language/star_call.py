def g():
    return [2, 3]
def f(*a):
    return a
r = f(1, *g())
print(len(r), r[0])
# expect: 3 1
xs = [5]
r = f(1, *xs)
print(len(r), r[0])
# expect: 2 1
