# Module bisect over sorted lists with runs of equal items and a string:
# every search for values below, between, on and above the items, with
# every lo and hi from before the start to past the end where Python
# searches without raising; insorts at both ends and in runs; errors where
# Python raises.
import bisect
from testlib import *


def result(f, args):
    try:
        return str(f(*args))
    except:
        return "error"


lists = [[], [5], [1, 2, 2, 2, 3, 5, 5, 8], [0, 0, 0, 0], [1, 3, 5, 7, 9, 11, 13]]
for a in lists:
    print("list", show(a))
    for x in range(-1, 15):
        row = [bisect.bisect_left(a, x), bisect.bisect_right(a, x), bisect.bisect(a, x)]
        for lo in range(0, len(a) + 2):
            row.append(bisect.bisect_left(a, x, lo))
            row.append(bisect.bisect_right(a, x, lo))
            for hi in range(-2, len(a) + 1):
                row.append(bisect.bisect_left(a, x, lo, hi))
                row.append(bisect.bisect_right(a, x, lo, hi))
        print(x, show(row))

text = "aceeegk"
print(show([bisect.bisect_left(text, c) for c in "abcdefghijkl"]),
      show([bisect.bisect_right(text, c, 2, 6) for c in "abcdefghijkl"]))
pairs = [[1, "b"], [2, "a"], [2, "c"], [4, "a"]]
print(bisect.bisect_left(pairs, [2, "b"]), bisect.bisect_right(pairs, [2, "c"]),
      bisect.bisect(pairs, [2]), bisect.bisect_left(pairs, [5]))

a = []
for x in [5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9]:
    bisect.insort(a, x)
print(show(a))
# Which of the equal items is the new one, found by marking it.
c = [[2], [2]]
mark = [2]
bisect.insort_left(c, mark)
bisect.insort_right(c, [2, 0])
mark.append("mark")
print(show([len(v) for v in c]))
d = [1, 2, 3]
bisect.insort(d, 0, 5)
bisect.insort_left(d, 9, 1, 2)
bisect.insort_right(d, 4, 0, -1)
print(show(d))

print(result(bisect.bisect_left, [[1, 2], 1, -1]), result(bisect.insort, [[1, 2], 1, -3]),
      result(bisect.bisect_right, [[1, 2], 3, 0, 10]), result(bisect.bisect_left, [[1, 2], 0, 0, 10]),
      result(bisect.bisect_left, ["ab", "z", 0, 10]), result(bisect.bisect, [[1, 2], 1, 1.5]),
      result(bisect.bisect, [[1, 2], 1, 0, 1.5]), result(bisect.bisect, [[1, 2], 1, None]),
      result(bisect.bisect, [{}, 1]), result(bisect.bisect, [5, 1]), result(bisect.bisect, [5, 1, 0, 0]),
      result(bisect.insort, ["ace", "b"]), result(bisect.insort, [{"a": 1}, "b"]),
      result(bisect.bisect, [[1, 2], 0, 2 ** 70]), result(bisect.bisect, [[1, 2], 0, 0, 2 ** 70]))
