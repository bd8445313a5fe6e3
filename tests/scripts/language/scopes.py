# names and scopes: a comprehension's variable stays inside it; whatever the
# module body binds is a global, loop variables too; a function's
# assignments make locals unless declared global; class statements in a
# function bind locals. Closures are compile errors (tests/tables/scopes.txt).
y = [1, 2, 3]
z = [x * 2 for x in y]
try:
    print(z[2], x)
except:
    print(z[2], "no x")
# expect: 6 no x
for q in y:
    pass
def getq():
    return q
print(getq())
# expect: 3
q = 9
print(getq())
# expect: 9
g = 1
def use_global():
    global g
    g = g + 1
    return g
print(use_global(), use_global(), g)
# expect: 2 3 3
def chain():
    y = 0
    x = y = 4
    return [x, y]
r = chain()
print(r[0], r[1])
# expect: 4 4
def swap():
    a = 1
    b = 2
    a, b = b, a
    t = [10, 20]
    c, d = t
    [p, q], s = [a, b], 3
    return [a, b, c, d, len(t), p, q, s]
r = swap()
print(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7])
# expect: 2 1 10 20 2 2 1 3
def mk():
    class D:
        def v(self):
            return "D"
    return D
print(mk()().v())
# expect: D
try:
    D
except:
    print("D is mk's local")
# expect: D is mk's local
