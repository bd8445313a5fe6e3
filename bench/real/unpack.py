# Many-name unpacking in a loop: ten names from one row, 400,000 times at module level
# (globals) and five times 400,000 in a function (locals), then pairs unpacked by a for
# loop and swapped.
rows = []
for r in range(100):
    rows.append([r + c for c in range(10)])

total = 0
for n in range(400000):
    a, b, c, d, e, f, g, h, i, j = rows[n % 100]
    total += a - b + c - d + e - f + g - h + i + j


def local_rounds(rows, rounds):
    t = 0
    for r in range(rounds):
        for n in range(400000):
            a, b, c, d, e, f, g, h, i, j = rows[(n + r) % 100]
            t += a * j - b * i + c - d + e * h - f + g
    return t


def swaps(pairs, reps):
    acc = 0
    for rep in range(reps):
        for x, y in pairs:
            x, y = y, x
            acc += x * 2 - y
    return acc


pairs = [[k, k * 3 % 17] for k in range(1000)]
print("module", total)
print("function", local_rounds(rows, 5))
print("pairs", swaps(pairs, 200))
