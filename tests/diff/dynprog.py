# Dynamic programming: edit distance, LCS, 0/1 knapsack, coin change, LIS.

def grid(rows, cols, v):
    g = []
    for i in range(rows):
        row = []
        for j in range(cols):
            row.append(v)
        g.append(row)
    return g

def edit_distance(a, b):
    d = grid(len(a) + 1, len(b) + 1, 0)
    for i in range(len(a) + 1):
        d[i][0] = i
    for j in range(len(b) + 1):
        d[0][j] = j
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            cost = 1
            if a[i - 1] == b[j - 1]:
                cost = 0
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost)
    # walk back to list the operations that realise the distance
    ops = []
    i = len(a)
    j = len(b)
    while i > 0 or j > 0:
        if i > 0 and j > 0 and a[i - 1] == b[j - 1] and d[i][j] == d[i - 1][j - 1]:
            ops.append("=" + a[i - 1])
            i = i - 1
            j = j - 1
        elif i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + 1:
            ops.append("~" + b[j - 1])
            i = i - 1
            j = j - 1
        elif i > 0 and d[i][j] == d[i - 1][j] + 1:
            ops.append("-" + a[i - 1])
            i = i - 1
        else:
            ops.append("+" + b[j - 1])
            j = j - 1
    return [d[len(a)][len(b)], backwards(ops)]

def backwards(items):
    out = []
    for i in range(len(items) - 1, -1, -1):
        out.append(items[i])
    return out

def lcs(a, b):
    t = grid(len(a) + 1, len(b) + 1, 0)
    for i in range(len(a) - 1, -1, -1):
        for j in range(len(b) - 1, -1, -1):
            if a[i] == b[j]:
                t[i][j] = t[i + 1][j + 1] + 1
            else:
                t[i][j] = max(t[i + 1][j], t[i][j + 1])
    out = ""
    i = 0
    j = 0
    while i < len(a) and j < len(b):
        if a[i] == b[j]:
            out = out + a[i]
            i = i + 1
            j = j + 1
        elif t[i + 1][j] >= t[i][j + 1]:
            i = i + 1
        else:
            j = j + 1
    return out

def knapsack(items, cap):
    best = grid(len(items) + 1, cap + 1, 0)
    for k in range(1, len(items) + 1):
        w = items[k - 1][1]
        v = items[k - 1][2]
        for c in range(cap + 1):
            best[k][c] = best[k - 1][c]
            if w <= c and best[k - 1][c - w] + v > best[k][c]:
                best[k][c] = best[k - 1][c - w] + v
    chosen = []
    c = cap
    for k in range(len(items), 0, -1):
        if best[k][c] != best[k - 1][c]:
            chosen.append(items[k - 1][0])
            c = c - items[k - 1][1]
    chosen.sort()
    return [best[len(items)][cap], chosen]

def coin_ways(coins, total):
    ways = [1]
    for i in range(total):
        ways.append(0)
    for c in coins:
        for s in range(c, total + 1):
            ways[s] = ways[s] + ways[s - c]
    return ways[total]

def fewest_coins(coins, total):
    inf = total + 1
    need = [0]
    for s in range(1, total + 1):
        best = inf
        for c in coins:
            if c <= s and need[s - c] + 1 < best:
                best = need[s - c] + 1
        need.append(best)
    if need[total] == inf:
        return -1
    return need[total]

def lis(seq):
    length = []
    best = 0
    for i in range(len(seq)):
        length.append(1)
        for j in range(i):
            if seq[j] < seq[i] and length[j] + 1 > length[i]:
                length[i] = length[j] + 1
        best = max(best, length[i])
    return best

def main():
    pairs = [["kitten", "sitting"], ["flaw", "lawn"], ["", "abc"], ["same", "same"], ["intention", "execution"]]
    for p in pairs:
        r = edit_distance(p[0], p[1])
        print("edit", p[0], p[1], r[0], " ".join(r[1]))
    for p in [["ABCBDAB", "BDCABA"], ["AGGTAB", "GXTXAYB"], ["abc", "xyz"]]:
        print("lcs", p[0], p[1], "[" + lcs(p[0], p[1]) + "]")
    goods = [["map", 9, 150], ["compass", 13, 35], ["water", 153, 200], ["sandwich", 50, 160],
             ["glucose", 15, 60], ["tin", 68, 45], ["banana", 27, 60], ["apple", 39, 40]]
    for cap in [0, 50, 100, 250]:
        r = knapsack(goods, cap)
        print("knapsack", cap, r[0], " ".join(r[1]))
    for total in [0, 11, 100]:
        print("coins", total, coin_ways([1, 5, 10, 25], total), fewest_coins([1, 5, 10, 25], total))
    print("coins odd", fewest_coins([4, 6], 7), fewest_coins([3, 7], 20))
    print("lis", lis([10, 9, 2, 5, 3, 7, 101, 18]), lis([5, 4, 3]), lis([]))

main()
