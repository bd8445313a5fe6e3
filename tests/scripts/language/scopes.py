y = [1, 2, 3]
z = [x * 2 for x in y]
print(z[2], x)
# expect: 6 3
for q in y:
    pass
q = 9
print(q)
# expect: 9
def getq():
    return q
try:
    getq()
except:
    print("q is a register, not a global")
# expect: q is a register, not a global
g = 1
def use_global():
    global g
    g = g + 1
    return g
print(use_global(), use_global(), g)
# expect: 2 3 3
def outer():
    z = 5
    def inner():
        return z
    return inner
z = "global z"
print(outer()())
# expect: global z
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
    return 0
mk()
print(D().v())
# expect: D
