# Work on large inputs in single calls: searches, splits, replacements,
# joins, strips and sorts of hundreds of thousands of bytes or items, and
# ranges past 2**31, as lists and as loops.

n = 300000
p = "a" * n + "b"
s = "a" * (2 * n)
print(int(p in s), int(p in s + "b"), (s + "b").index(p), len(s + s))
parts = (s + "b" + s).split("ab")
print(len(parts), len(parts[0]), len(parts[1]))
r = s.replace("aaa", "b")
print(len(r), r[0:3], r[len(r) - 3:])
print(len(s.replace("a", "")), len(s.replace("a", "xy")))
words = ("one two three " * 50000).split(" ")
print(len(words), len("-".join(words)), words[len(words) - 2])
print(len(("x " * 100000).strip()), int(s < s + "a"), int(s + "b" > s + "a"))

values = []
x = 1
for i in range(200000):
    x = (x * 16807) % 2147483647
    values.append(x % 1000)
copied = values[:]
values.sort()
print(values[0], values[100000], values[199999], max(*copied), min(*copied))
print(len(values + copied), int(999 in values), copied.index(copied[150000]))

big = range(2147483648, 2147483651)
print(big[0], big[2], len(big), len(range(0, 2 ** 40, 2 ** 20)))
for i in range(2147483646, 2147483650):
    print(i)
count = 0
for i in range(-2147483650, -2147483646):
    count = count + 1
print(count)
