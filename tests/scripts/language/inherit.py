# classes: inheritance over several levels, class variables and instance
# entries, constructors that are absent or inherited, explicit base calls,
# bound and unbound methods
class A:
    kind = "a"
    def __init__(self, x):
        self.x = x
    def name(self):
        return "A"
    def describe(self):
        return self.name() + ":" + str(self.x) + ":" + self.kind
class B(A):
    def name(self):
        return "B"
class C(B):
    kind = "c"
    def __init__(self, x, y=0):
        A.__init__(self, x * 10)
        self.y = y
    def name(self):
        return "C<" + B.name(self) + ">"
a = A(1)
b = B(2)
c = C(3, 4)
print(a.describe(), b.describe(), c.describe(), c.y, C(5).y)
# expect: A:1:a B:2:a C<B>:30:c 4 0
print(getmeta(C) == B, getmeta(getmeta(C)) == A, getmeta(A) == object)
# expect: 1 1 1

# an instance entry shadows the class entry; class changes show through
# instances that have no entry of their own
b.kind = "own"
print(b.kind, B.kind, A.kind, a.kind)
# expect: own a a a
A.kind = "changed"
print(a.kind, b.kind, c.kind)
# expect: changed own c

# no __init__ anywhere: instances are made and arguments are ignored
class Plain:
    def get(self):
        return "plain"
p = Plain(1, 2, 3)
print(p.get(), len(getraw(p)))
# expect: plain 0

# methods read through the class are unbound, through an instance bound
print(istype(A.name, "fnc"), istype(a.name, "method"), A.name(b), a.name == a.name)
# expect: 1 1 A 0
m = c.name
print(m())
# expect: C<B>

# class bodies hold functions, assignments, pass and a docstring, and read
# back what they assigned (other statements and a second base are compile
# errors: tests/tables/errors.txt)
class Body:
    "a docstring"
    v = 1
    w = v + 1
    pass
    def get(self):
        return self.v + self.w
print(Body().get(), "v" in Body, "w" in Body)
# expect: 3 1 1

# a class's own __new__ receives the class first; object's __call__ gives
# back the instance when its class has no __call__
class Made:
    def __new__(klass, v):
        return [klass == Made, v]
r = Made(7)
print(r[0], r[1])
# expect: 1 7
inst = Plain()
print(inst() == inst)
# expect: 1

# a copy of an instance is a plain dictionary with the same class: methods
# found through it come back unbound
class P:
    def __init__(self):
        self.v = 9
    def me(self):
        return self
x = P()
y = copy(x)
print(y.v, getmeta(y) == P, istype(y.me, "fnc"), y.me(5))
# expect: 9 1 1 5
