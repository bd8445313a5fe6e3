# lists and dictionaries: list methods, indexing and slicing, the None and
# "*" keys, equality and hashing of lists, dictionary keys and deletion
from testlib import *
def at(c, k):
    return c[k]

l = [3, 1, 2]
print(l.append(4), show(l), l.pop(), show(l), l.index(2), l.sort(), show(l))
# expect: None 3 1 2 4 4 3 1 2 2 None 1 2 3
l.extend([5, 6])
l.extend(l)
print(show(l), l.extend([]), len(l))
# expect: 1 2 3 5 6 1 2 3 5 6 None 10
print(fails([].pop, []), fails(l.index, [9]), fails(l.extend, [5]), fails(l.append, []))
# expect: raises raises raises raises
print([1, "a"].index("a"), fails([1].index, ["1"]), [[1], [2]].index([2]))
# expect: 1 raises 1
mixed = [[], "b", 2, None, "a", -1.5, {}]
mixed.sort()
print(show([istype(v, "list") for v in mixed]), mixed[0], mixed[1], mixed[2], mixed[3], mixed[4], len(mixed[5]))
# expect: 0 0 0 0 0 0 1 None -1.500000 2 a b 0
words = ["pear", "apple", "fig", "apple"]
words.sort()
print(show(words))
# expect: apple apple fig pear
print(l.append == l.append, istype(l.append, "method"))
# expect: 0 1

l = [10, 20, 30]
print(l[-1], l[-3], fails(at, [l, 3]), fails(at, [l, -4]), fails(at, [l, "x"]), l[1.9])
# expect: 30 10 raises raises raises 20
print(show(l[1:]), show(l[:-1]), len(l[5:]), show(l[-2:]), len(l[2:1]), show(l[:]))
# expect: 20 30 10 20 0 20 30 0 10 20 30
part = l[0:2]
part.append(99)
print(len(l), len(part))
# expect: 3 3
# None reads take the first item off; None stores append; reading "*"
# moves all items into a new list and empties the source
q = [1, 2, 3]
first = q[None]
q[None] = 4
print(first, show(q))
# expect: 1 2 3 4
moved = q["*"]
print(show(moved), len(q))
# expect: 2 3 4 0
q["*"] = [7, 8]
print(show(q))
# expect: 7 8

# lists compare item by item, nested lists by identity
inner = [1]
print([1, 2] == [1, 2], [[1]] == [[1]], [inner] == [inner], [1, [2]] < [2])
# expect: 1 0 1 1
me = [1]
me.append(me)
print(me == me, me in [me], len(me[1][1][1]))
# expect: 1 1 2

d = {"a": 1, 2: "two", None: "none"}
d[[1, 2]] = "list key"
d[me] = "self"
print(d["a"], d[2], d[None], d[[1, 2]], d[me], len(d))
# expect: 1 two none list key self 5
print("2" in d, 2 in d, [1, 2] in d)
# expect: 0 1 1
d[0] = "zero"
print(-0.0 in d, 0 in d)
# expect: 0 1
del d["a"]
print("a" in d, len(d), fails(at, [d, "a"]))
# expect: 0 5 raises
def remove(c, k):
    del c[k]
print(fails(remove, [d, "a"]), fails(remove, [[1], 0]))
# expect: raises raises
d["a"] = "back"
d["a"] = "replaced"
print(d["a"], len(d))
# expect: replaced 6
