# What the engine remembers between two runs of the same instruction (where a
# global or an attribute was found, that a class has no hooks) must never
# outlive what it was true of; and what it leaves out (bound methods that
# are only called, the lists of range loops) must never be missed.

def show(v):
    if istype(v, "list"):
        return "[" + ", ".join([show(x) for x in v]) + "]"
    return str(v)

# a builtin shadowed by a global mid-loop, then deleted again
def measure(items):
    out = []
    for i in range(4):
        out.append(len(items))
        if i == 1:
            __dict__["len"] = lambda_len
        if i == 2:
            del __dict__["len"]
    return out

def lambda_len(x):
    return -1

print(show(measure([1, 2, 3])))
# expect: [3, 3, -1, 3]

# a global function rebound while a loop calls it
def first():
    return "first"

def second():
    return "second"

def calls():
    out = []
    for i in range(3):
        out.append(step())
        __dict__["step"] = second
    return out

step = first
print(show(calls()))
# expect: [first, second, second]

# a hook added to a class after instances exist, and one taken away
class Point:
    def __init__(self, x):
        self.x = x
    def show(self):
        return "x=" + str(self.x)

def read_all(points):
    return [p.x for p in points]

pts = [Point(1), Point(2)]
print(show(read_all(pts)), pts[0].show())
# expect: [1, 2] x=1

def hooked(self, k):
    return "hook:" + k

Point.__get__ = hooked
print(show(read_all(pts)), show(pts[1].show))
# expect: [hook:x, hook:x] hook:show
del Point["__get__"]
print(show(read_all(pts)), pts[0].show())
# expect: [1, 2] x=1

# setmeta on a live instance: its methods come from the new class at once
class Other:
    def show(self):
        return "other"

def shows(p):
    out = []
    for i in range(3):
        out.append(p.show())
        if i == 0:
            setmeta(p, Other)
    return out

print(show(shows(Point(7))))
# expect: [x=7, other, other]

# a table grown between two reads at the same site
def grow(obj, n):
    out = []
    for i in range(n):
        out.append(obj.a)
        setattr_like(obj, "k" + str(i), i)
    return out

def setattr_like(obj, k, v):
    getraw(obj)[k] = v

class Box:
    def __init__(self):
        self.a = "a"

print(show(grow(Box(), 12)))
# expect: [a, a, a, a, a, a, a, a, a, a, a, a]

# a method read stored, compared and printed is a bound method of its own
class Greeter:
    def hi(self):
        return "hi"

g = Greeter()
m = g.hi
print(m == g.hi, m == m, m(), istype(m, "method"), str(m) == str(g.hi))
# expect: 0 1 hi 1 0
lst = [3, 1, 2]
pusher = lst.append
pusher(9)
print(show(lst), show(lst.pop()), show(lst))
# expect: [3, 1, 2, 9] 9 [3, 1, 2]

# method calls whose arguments read the same methods, and raise
class Chain:
    def __init__(self):
        self.log = []
    def add(self, a, b):
        self.log.append(a)
        return b
    def val(self):
        return 5
    def fail(self):
        raise "failed"

c = Chain()
print(show(c.add(c.val, c.val())), show(c.log[0] == c.val))
# expect: 5 0
def guarded(c):
    try:
        c.add(1, c.fail())
    except:
        return "caught, log " + str(len(c.log))
print(show(guarded(c)))
# expect: caught, log 1

# __init__ that recurses through the class call, and one that raises
class Tree:
    def __init__(self, depth):
        self.kids = []
        if depth > 0:
            self.kids.append(Tree(depth - 1))
            self.kids.append(Tree(depth - 1))
    def size(self):
        n = 1
        for k in self.kids:
            n = n + k.size()
        return n

print(show(Tree(5).size()))
# expect: 63

class Picky:
    def __init__(self, v):
        if v < 0:
            raise "negative"
        self.v = v

made = []
for v in [1, -1, 2]:
    try:
        made.append(Picky(v).v)
    except:
        made.append("refused")
print(show(made))
# expect: [1, refused, 2]

# range loops: a shadowing global, a bad argument, and the counting rules
def ranges():
    out = []
    for i in range(2, 12, 3):
        out.append(i)
    for i in range(5, 0, -2):
        out.append(i)
    for i in range(0):
        out.append("never")
    total = 0
    for i in range(3):
        for j in range(i):
            total = total + j
    return out, total

print(show(ranges()))
# expect: [[2, 5, 8, 11, 5, 3, 1], 1]

def my_range(n):
    return ["own", n]

def shadowed():
    out = []
    for x in range(3):
        out.append(x)
    __dict__["range"] = my_range
    for x in range(3):
        out.append(x)
    del __dict__["range"]
    return out

print(show(shadowed()))
# expect: [0, 1, 2, own, 3]

def bad_step():
    try:
        for i in range(0, 3, "x"):
            pass
    except:
        return "refused"

print(show(bad_step()))
# expect: refused
# a global stored at one site while the name is deleted and made again, and
# while the table grows between two stores
total = 0
for i in range(6):
    total = total + i
    if i == 1:
        del __dict__["total"]
        total = 100
    if i == 3:
        for j in range(40):
            __dict__["filler" + str(j)] = j
print(total, __dict__["total"])
# expect: 114 114

# global stores of code run with an object as its globals go through its
# __set__ hook every time, a module-level loop's variable too
class Recorder:
    def __set__(self, k, v):
        log.append(k + "=" + str(v))
        getraw(self)[k] = v

log = []
exec(compile("for i in range(3):\n    y = i\n", "g.py"), Recorder())
print(show(log))
# expect: [i=0, y=0, i=1, y=1, i=2, y=2]
