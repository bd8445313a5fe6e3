# Module heapq on generated data with many equal items: the heap after every
# operation, so each sift's comparisons and tie rule show in the layout.
# Items that compare equal but are different lists show which of them
# each operation moved. nsmallest and nlargest over every n,
# stable as a sort is; errors where Python raises.
import heapq
from testlib import *


def make_data(n, seed, limit):
    out = []
    x = seed
    for i in range(n):
        x = (x * 16807) % 2147483647
        out.append(x % limit)
    return out


# The positions in `boxes` of the very lists in items, found by marking
# each item in turn (velkor's `is` compares lists by their items).
def where(items, boxes):
    out = []
    for item in items:
        item.append("mark")
        for i in range(len(boxes)):
            if len(boxes[i]) == 2:
                out.append(i)
        item.pop()
    return show(out)


for seed in [1, 7, 42, 2024]:
    data = make_data(23, seed, 6)
    print("data", show(data))
    h = []
    for x in data:
        heapq.heappush(h, x)
    print("pushed", show(h))
    popped = []
    for i in range(7):
        popped.append(heapq.heappop(h))
    print("popped", show(popped), "|", show(h))
    g = data[:]
    heapq.heapify(g)
    print("heapified", show(g))
    for x in make_data(6, seed + 1, 8):
        r = heapq.heapreplace(g, x)
        p = heapq.heappushpop(g, x - 3)
        print("replace", x, r, "pushpop", x - 3, p, "|", show(g))
    for n in [-1, 0, 1, 2, 5, 22, 23, 30]:
        print(n, show(heapq.nsmallest(n, data)), "|", show(heapq.nlargest(n, data)))

# Equal items that are different lists: the tie rules show in which one
# each place holds.
for seed in [3, 11]:
    boxes = [[v] for v in make_data(17, seed, 3)]
    h = []
    for b in boxes:
        heapq.heappush(h, b)
    print("boxed push", where(h, boxes))
    g = boxes[:]
    heapq.heapify(g)
    print("boxed heapify", where(g, boxes))
    out = [heapq.heappop(g) for i in range(5)]
    print("boxed pop", where(out, boxes), "|", where(g, boxes))
    for n in [1, 4, 9, 17]:
        print("boxed", n, where(heapq.nsmallest(n, boxes), boxes), "|",
              where(heapq.nlargest(n, boxes), boxes))

# Lists and strings order element by element and byte by byte.
tasks = [[2, "write"], [1, "plan"], [3, "test"], [1, "eat"], [2, "code"]]
h = []
for t in tasks:
    heapq.heappush(h, t)
print(" ".join([heapq.heappop(h)[1] for i in range(len(tasks))]))
words = ["pear", "apple", "fig", "apricot", "banana", "app"]
heapq.heapify(words)
print(show(words), "|", show(heapq.nsmallest(3, words)), "|", show(heapq.nlargest(2, words)))
print(show(heapq.nsmallest(3, "velkor")), "|", show(heapq.nlargest(2, {"b": 1, "a": 2, "c": 3})))
print(heapq.heappushpop([], 5), show(heapq.nlargest(3, [])), show(heapq.nsmallest(1, [])))

print(fails(heapq.heappop, [[]]), fails(heapq.heapreplace, [[], 1]), fails(heapq.heappush, ["ab", 1]),
      fails(heapq.heapify, [{}]), fails(heapq.nsmallest, [2, 5]), fails(heapq.nlargest, [1.5, [1, 2]]),
      fails(heapq.nlargest, ["2", [1, 2]]), fails(heapq.nsmallest, [2.5, [1, 2]]))
