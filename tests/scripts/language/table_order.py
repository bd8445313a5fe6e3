# every table walks its keys in the order they were first put: objects'
# attributes, class tables, module globals, merge and copy, as plain
# dictionaries do
from testlib import *

class Shape:
    sides = 0
    def __init__(self, name):
        self.name = name
        self.area = 0
    def describe(self):
        return self.name

class Square(Shape):
    sides = 4
    def __init__(self, size):
        self.size = size
        Shape.__init__(self, "square")
        self.area = size * size
    def grow(self):
        self.size = self.size + 1
        self.bigger = 1

s = Square(3)
print(show([k for k in s]))
# expect: size name area
s.grow()
del s.name
s.name = "big"
print(show([k for k in s]), s.area)
# expect: size area bigger name 9
print(show([k for k in Shape]))
# expect: __name__ __module__ sides __init__ describe
print(show([k for k in Square]))
# expect: __name__ __module__ sides __init__ grow

zeta = 1
alpha = 2
names = [k for k in __dict__]
print(names.index("zeta") + 1 == names.index("alpha"), names[-1])
# expect: 1 alpha

a = {"b": 1, "a": 2}
merge(a, {"z": 1, "a": 5, "c": 3})
print(show([k for k in a]), a["a"])
# expect: b a z c 5
c = copy(a)
del c["b"]
c["b"] = 0
print(show([k for k in c]), show([k for k in a]))
# expect: a z c b b a z c

# a loop stops once its table gains or loses a key, also when as many were
# added as removed
def swap(t):
    try:
        for k in t:
            del t[k]
            t[k + "?"] = 1
    except:
        return "stopped at " + k
    return "finished"
print(swap({"a": 1, "b": 2}))
# expect: stopped at a
o = Shape("o")
try:
    for k in o:
        o.extra = 1
except:
    print("stopped at", k)
# expect: stopped at name
