# Dictionaries keep their keys in the order they were first put: a new value
# keeps a key's place, a key deleted and put again goes to the end, and
# loops, comprehensions and the rebuilds of a growing or churning table all
# follow that order. A loop whose dictionary gains or loses keys stops.

def keys_of(d):
    return " ".join([str(k) for k in d])

d = {}
for k in ["zeta", "alpha", "mid", "beta", "x", "omega"]:
    d[k] = len(k)
print(keys_of(d))
d["alpha"] = 0
del d["mid"]
d["mid"] = 3
print(keys_of(d), d["alpha"], d["mid"])
print(keys_of({3: "three", "3": "string", -1: "minus", "a": 1, 3: "again"}))

# every loop starts at the first key, after one left early too, and loops
# over the same dictionary nest
for k in d:
    if k == "beta":
        break
print(k, keys_of(d))
pairs = 0
last = ""
for a in d:
    for b in d:
        if a < b:
            pairs = pairs + 1
    last = a
print(pairs, last)

# a few keys that come and go: the table is cleaned many times over
c = {}
for i in range(2000):
    c["k" + str(i)] = i
    if i >= 5:
        del c["k" + str(i - 5)]
print(len(c), keys_of(c))

# a big table: grown past many rebuilds, a third deleted, some put again
big = {}
for i in range(100000):
    big[(i * 7919) % 100003] = i
for i in range(0, 100000, 3):
    del big[(i * 7919) % 100003]
for i in range(0, 100000, 9):
    big[(i * 7919) % 100003] = 0 - i
for i in range(1, 100000, 3):
    big[(i * 7919) % 100003] = i
total = 0
place = 0
for k in big:
    total = (total + place * k) % 1000003
    place = place + 1
first = []
for k in big:
    first.append(k)
    if len(first) == 5:
        break
print(len(big), total, " ".join([str(k) for k in first]))

# strings that differ only far into them are as good keys as any
long = {}
for i in range(3000):
    long["x" * 70 + str(i) + "y" * 30] = i
place = 0
ordered = 1
for k in long:
    if long[k] != place:
        ordered = 0
    place = place + 1
print(len(long), ordered)

# changing the keys while a loop walks them
def add_one(t, k):
    t[k + "!"] = 1

def drop(t, k):
    del t[k]

def update(t, k):
    t[k] = t[k] + 1

for change in [add_one, drop, update]:
    t = {"a": 1, "b": 2, "c": 3}
    try:
        for k in t:
            change(t, k)
        print("finished", keys_of(t))
    except:
        print("stopped", len(t))
t = {"a": 1, "b": 2}
for k in t:
    del t[k]
    break
print(keys_of(t))
