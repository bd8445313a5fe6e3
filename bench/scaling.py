# Builds N live items of one kind and prints the time per item, so that
# runs at growing N show whether the cost of an item grows with the live
# heap. Runs under velkor and python3 alike:
#   scaling.py KIND N [REPORT]
# KIND is strings, objects or entries; REPORT 0 builds the items silently
# (for memory measurements).
import time
try:
    import sys
    args = sys.argv
except:
    args = ARGV


class Point:
    def __init__(self, x, y, z):
        self.x = x
        self.y = y
        self.z = z


def strings(n):
    items = []
    i = 0
    while i < n:
        items.append("s" + str(i))
        i = i + 1
    return items


def objects(n):
    items = []
    i = 0
    while i < n:
        items.append(Point(i, i, i))
        i = i + 1
    return items


def entries(n):
    table = {}
    i = 0
    while i < n:
        table["k" + str(i)] = i
        i = i + 1
    return table


kind = args[1]
n = int(args[2])
report = len(args) < 4 or args[3] != "0"
builders = {"strings": strings, "objects": objects, "entries": entries}
start = time.perf_counter()
live = builders[kind](n)
elapsed = time.perf_counter() - start
if report:
    print(kind, n, int(elapsed * 1000000000 / n))
