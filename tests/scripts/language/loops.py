# loops: while and for over lists, strings and dictionaries; break and
# continue, nesting, lists that change while they are walked
from testlib import *

def count_down(n):
    out = []
    while n:
        out.append(n)
        n = n - 1
    return out
print(show(count_down(3)), len(count_down(0)))
# expect: 3 2 1 0

def skip_odd(n):
    out = []
    i = 0
    while i < n:
        i = i + 1
        if i % 2:
            continue
        out.append(i)
    return out
print(show(skip_odd(7)))
# expect: 2 4 6

def first_over(items, limit):
    found = None
    for x in items:
        if x > limit:
            found = x
            break
    return [found, x]
print(show(first_over([1, 5, 9, 12], 4)), show(first_over([1, 2], 4)))
# expect: 5 5 None 2

def chars(s):
    out = []
    for c in s:
        out.append(c + c)
    return "".join(out)
print(chars("abc"), "[" + chars("") + "]")
# expect: aabbcc []

def pairs(n):
    out = []
    for i in range(n):
        for j in range(n):
            if j > i:
                break
            if j == 1:
                continue
            out.append(str(i) + str(j))
    return out
print(show(pairs(4)))
# expect: 00 10 20 22 30 32 33

def keep_last():
    last = "none"
    for last in []:
        pass
    for item in [1, 2, 3]:
        pass
    return [last, item]
print(show(keep_last()))
# expect: none 3

# the length is read again at every step: items appended are visited,
# removing items ends the loop early
def grow():
    l = [1]
    for x in l:
        if x < 5:
            l.append(x + 1)
    return l
def shrink():
    l = [1, 2, 3, 4, 5, 6]
    seen = []
    for x in l:
        seen.append(x)
        l.pop()
    return seen
print(show(grow()), show(shrink()))
# expect: 1 2 3 4 5 1 2 3

# a dictionary is walked by its keys in the order they were first put; a
# walk left early leaves the next one starting at the first key again
d = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5}
keys = []
total = 0
for k in d:
    keys.append(k)
    total = total + d[k]
print(show(keys), total)
# expect: a b c d e 15
n = 0
for k in d:
    n = n + 1
    if n == 2:
        break
again = []
for k in d:
    again.append(k)
print(show(again), k)
# expect: a b c d e e
e = {}
for k in e:
    print("never")
while 0:
    print("never")
try:
    for x in 5:
        pass
except:
    print("a number cannot be walked")
# expect: a number cannot be walked
