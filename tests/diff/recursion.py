# Recursive search and enumeration: N-queens, permutations, Towers of Hanoi,
# subsets, integer partitions, Ackermann and a flood fill.

def queens(n, row, cols, found):
    if row == n:
        found.append(cols[:])
        return
    for c in range(n):
        ok = 1
        for r in range(row):
            if cols[r] == c or abs(cols[r] - c) == row - r:
                ok = 0
        if ok:
            cols.append(c)
            queens(n, row + 1, cols, found)
            cols.pop()

def permutations(s):
    if len(s) <= 1:
        return [s]
    out = []
    for i in range(len(s)):
        for p in permutations(s[:i] + s[i + 1:]):
            out.append(s[i] + p)
    return out

def hanoi(n, src, dst, via, moves):
    if n == 0:
        return
    hanoi(n - 1, src, via, dst, moves)
    moves.append(str(n) + ":" + src + dst)
    hanoi(n - 1, via, dst, src, moves)

def subsets(items):
    if len(items) == 0:
        return [[]]
    rest = subsets(items[1:])
    out = []
    for r in rest:
        out.append(r)
    for r in rest:
        out.append([items[0]] + r)
    return out

def partitions(n, largest, prefix, out):
    if n == 0:
        out.append("+".join([str(p) for p in prefix]))
        return
    for k in range(min(n, largest), 0, -1):
        partitions(n - k, k, prefix + [k], out)

MEMO = {}

def count_partitions(n, largest):
    if n == 0:
        return 1
    if largest == 0:
        return 0
    key = str(n) + "," + str(largest)
    if key in MEMO:
        return MEMO[key]
    total = count_partitions(n, largest - 1)
    if largest <= n:
        total = total + count_partitions(n - largest, largest)
    MEMO[key] = total
    return total

def ackermann(m, n):
    if m == 0:
        return n + 1
    if n == 0:
        return ackermann(m - 1, 1)
    return ackermann(m - 1, ackermann(m, n - 1))

def fill(grid, r, c, old, new):
    if r < 0 or c < 0 or r >= len(grid) or c >= len(grid[r]):
        return 0
    if grid[r][c] != old:
        return 0
    grid[r][c] = new
    n = 1
    for d in [[1, 0], [-1, 0], [0, 1], [0, -1]]:
        n = n + fill(grid, r + d[0], c + d[1], old, new)
    return n

def main():
    counts = []
    for n in range(1, 9):
        found = []
        queens(n, 0, [], found)
        counts.append(str(len(found)))
        if n == 6:
            for cols in found[:1]:
                for c in cols:
                    print("." * c + "Q" + "." * (n - 1 - c))
    print("queens", " ".join(counts))
    perms = permutations("abcd")
    print("perms", len(perms), " ".join(perms[:6]), "...", perms[len(perms) - 1])
    print("perms of aab", " ".join(permutations("aab")))
    moves = []
    hanoi(3, "A", "C", "B", moves)
    print("hanoi 3", " ".join(moves))
    big = []
    hanoi(10, "A", "C", "B", big)
    print("hanoi 10", len(big), big[511])
    print("subsets", " ".join(["{" + ",".join([str(x) for x in s]) + "}" for s in subsets([1, 2, 3])]))
    parts = []
    partitions(6, 6, [], parts)
    print("partitions of 6:", len(parts), " ".join(parts))
    print("p(n)", " ".join([str(count_partitions(n, n)) for n in [1, 5, 10, 30, 60]]))
    print("ackermann", ackermann(0, 0), ackermann(1, 5), ackermann(2, 3), ackermann(3, 3))
    rows = ["..#.....", ".##.###.", "....#...", "###.#.##", "..#...#."]
    grid = [[ch for ch in r] for r in rows]
    print("filled", fill(grid, 0, 0, ".", "o"), fill(grid, 4, 0, ".", "x"), fill(grid, 0, 2, ".", "z"))
    for r in grid:
        print("".join(r))

main()
