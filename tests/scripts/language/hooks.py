# hooks and meta-dictionaries: __get__, __set__, __call__ and __new__;
# setmeta, getmeta and getraw; object() and object(d)
class Defaults:
    # every read goes through __get__, method reads included
    def __get__(self, k):
        raw = getraw(self)
        if k in raw:
            return raw[k]
        return "default " + k
d = Defaults()
getraw(d)["set"] = 1
print(d.set, d.missing, d["x"])
# expect: 1 default missing default x

# an error raised inside a hook is caught by the frame that made the read,
# which goes on at its handler
class Strict:
    def __get__(self, k):
        if k == "bad":
            raise "no such entry"
        return k + "!"
st = Strict()
out = []
for i in range(2):
    try:
        out.append(st.ok)
        out.append(st.bad)
        out.append("not reached")
    except:
        out.append("caught")
print(" ".join(out))
# expect: ok! caught ok! caught

class Frozen:
    def __set__(self, k, v):
        pass
f = Frozen()
f.a = 1
f["b"] = 2
getraw(f)["c"] = 3
print("a" in f, "b" in f, f.c, len(f))
# expect: 0 0 3 1

class Logged:
    def __init__(self):
        getraw(self)["log"] = []
    def __set__(self, k, v):
        self.log.append(k)
        getraw(self)[k] = v * 2
o = Logged()
o.x = 5
o.y = 1
print(o.x, o.y, " ".join(o.log))
# expect: 10 2 x y

class Counter:
    def __init__(self):
        self.n = 0
    def __call__(self, step=1):
        self.n = self.n + step
        return self.n
c = Counter()
c()
c(10)
print(c(), c.n)
# expect: 12 12

# any plain dictionary whose chain reaches object is a class
K = {}
setmeta(K, object)
k = K()
print(getmeta(k) == K, len(k))
# expect: 1 0
maker = {}
def build(klass, a, b):
    return [a, b]
maker["__new__"] = build
print(maker(1, 2)[1])
# expect: 2

print(getmeta({}), getmeta(object))
# expect: None None
base = {"shared": "from base"}
mid = {}
leaf = {}
setmeta(mid, base)
setmeta(leaf, mid)
print(leaf["shared"], "shared" in leaf, getmeta(leaf) == mid)
# expect: from base 0 1
try:
    getraw(leaf)["shared"]
except:
    print("a raw view does not read the chain")
# expect: a raw view does not read the chain
try:
    leaf["absent"]
except:
    print("a key missing from the whole chain fails")
# expect: a key missing from the whole chain fails

# object(t) views t as an object: its own functions stay unbound and
# stores change t; object() is a new empty object
def own(x):
    return x
t = {"own": own}
v = object(t)
v.added = 1
print(v.own(4), t["added"], len(object()), getmeta(object()))
# expect: 4 1 0 None

# the lookup examines at most eight tables: a missing key in a chain of
# eight fails with the depth error, in a chain of seven with the key error
def chain(n):
    top = {}
    cur = top
    for i in range(n - 1):
        nxt = {}
        setmeta(cur, nxt)
        cur = nxt
    cur["deep"] = n
    return top
print(chain(8)["deep"], chain(7)["deep"])
# expect: 8 7
loop = {}
setmeta(loop, loop)
try:
    loop["anything"]
except:
    print("a meta cycle ends")
# expect: a meta cycle ends
try:
    setmeta({}, 1)
except:
    print("setmeta takes dictionaries")
# expect: setmeta takes dictionaries

# functions found through the chain bind to the outermost object, native
# ones included; a function in an instance's own table stays unbound
class WithLen:
    size = len
w = WithLen()
w.one = 1
w.plain = len
print(w.size(), w.plain("abc"), istype(w.size, "method"), istype(w.plain, "fnc"))
# expect: 2 3 1 1
def value(self):
    return self.v
outer = object()
outer.v = "outer"
inner = object()
inner.v = "inner"
inner.value = value
setmeta(outer, inner)
print(outer.value(), inner.value(inner))
# expect: outer inner
