# Module copy: what a shallow copy shares and a deep copy does not, shared
# and cyclic parts kept so in a deep copy, dictionaries in their order,
# instances of the same class with their own attributes, classes and
# functions kept, methods bound to the copied object, __copy__ called;
# errors where Python raises.
import copy
from testlib import *


def same(a, b):
    # Identity of lists, as velkor's `is` compares lists by their items:
    # a change to one shows in the other.
    a.append("probe")
    shared = len(a) == len(b)
    a.pop()
    return int(shared)


inner = [1, 2]
outer = [inner, [inner, 3], {"k": inner}]
shallow = copy.copy(outer)
deep = copy.deepcopy(outer)
print(same(shallow, outer), same(shallow[0], inner), same(deep[0], inner), same(deep[1][0], deep[0]),
      same(deep[2]["k"], deep[0]), show(deep[1][0]), deep[1][1])

cycle = [1, [2]]
cycle.append(cycle)
cycle[1].append(cycle)
twin = copy.deepcopy(cycle)
twin[0] = "changed"
print(cycle[0], twin[2][0], twin[1][1][0], len(twin), len(twin[1]))

d = {"b": [1], "a": 2, "c": {"x": [3]}}
del d["a"]
d["a"] = 4
e = copy.copy(d)
f = copy.deepcopy(d)
e["z"] = 1
f["c"]["x"].append(9)
print(show([k for k in d]), show([k for k in e]), show([k for k in f]), same(e["b"], d["b"]), same(f["b"], d["b"]),
      show(d["c"]["x"]), show(f["c"]["x"]))
m = {"self": None, "list": []}
m["self"] = m
m["list"].append(m)
n = copy.deepcopy(m)
n["tag"] = 1
print(len(m), len(n["self"]), len(n["list"][0]), len(copy.copy(m)["self"]))


class Account:
    rate = 2

    def __init__(self, owner, history):
        self.owner = owner
        self.history = history

    def total(self):
        t = 0
        for x in self.history:
            t = t + x
        return t * self.rate

    def add(self, x):
        self.history.append(x)


a = Account("ann", [1, 2])
b = copy.copy(a)
c = copy.deepcopy(a)
b.owner = "bob"
c.add(10)
Account.rate = 3
print(a.owner, b.owner, c.owner, a.total(), b.total(), c.total(), same(b.history, a.history))
pair = copy.deepcopy([a, a, a.add, Account, len])
pair[2](5)
print(a.total(), pair[0].total(), int(pair[0] == pair[1]), int(pair[3] == Account),
      int(pair[4] == len), int(copy.copy(Account) == Account), int(copy.deepcopy(Account) == Account))
people = {"ann": a, "again": a}
clone = copy.deepcopy(people)
clone["ann"].owner = "zed"
print(clone["again"].owner, a.owner)


class Counted:
    made = []

    def __init__(self, n):
        self.n = n

    def __copy__(self):
        Counted.made.append(self.n)
        return Counted(self.n + 100)


k = copy.copy(Counted(1))
print(k.n, show(Counted.made))

print(copy.copy(5), copy.deepcopy("text"), copy.copy(None), copy.deepcopy(None), show(copy.copy([])),
      len(copy.deepcopy({})))

deepest = []
for i in range(400):
    deepest = [deepest]
copied = copy.deepcopy(deepest)
depth = 0
while len(copied) > 0:
    copied = copied[0]
    depth = depth + 1
print(depth)

print(fails(copy.copy, []), fails(copy.deepcopy, [1, 5]), fails(copy.copy, [copy]),
      fails(copy.deepcopy, [{"m": copy}]))
