# Permutations and combinations built with lists and recursion: every permutation of
# nine items, checked and scored, and every 6-combination of 22 items.
def permutations(items):
    if len(items) <= 1:
        return [items]
    out = []
    for i in range(len(items)):
        rest = items[:i] + items[i + 1:]
        for p in permutations(rest):
            out.append([items[i]] + p)
    return out


def combinations(items, k, start, chosen, out):
    if len(chosen) == k:
        out.append(copy_list(chosen))
        return
    for i in range(start, len(items) - (k - len(chosen)) + 1):
        chosen.append(items[i])
        combinations(items, k, i + 1, chosen, out)
        chosen.pop()


def copy_list(xs):
    return [x for x in xs]


def fixed_points(p):
    n = 0
    for i in range(len(p)):
        if p[i] == i:
            n += 1
    return n


perms = permutations([i for i in range(9)])
derangements = 0
score = 0
for p in perms:
    if fixed_points(p) == 0:
        derangements += 1
    score = (score * 31 + p[0] * 7 + p[8]) % 1000003
combos = []
combinations([i for i in range(22)], 6, 0, [], combos)
csum = 0
for c in combos:
    csum = (csum + c[0] * c[5] + c[2]) % 1000003
print("permutations", len(perms), "derangements", derangements, "score", score)
print("combinations", len(combos), "sum", csum)
