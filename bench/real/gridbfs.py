# Breadth-first search on a grid: a maze of walls from a generator, searched from a
# corner with a list used as a queue; distances, the path back and the reachable count.
def make_grid(w, h):
    seed = 77
    grid = []
    for y in range(h):
        row = []
        for x in range(w):
            seed = (seed * 48271) % 2147483647
            row.append(1 if seed % 100 < 25 else 0)
        grid.append(row)
    for k in range(3):
        for j in range(3):
            grid[k][j] = 0
            grid[h - 1 - k][w - 1 - j] = 0
    return grid


def bfs(grid, w, h, sx, sy):
    dist = [[-1 for x in range(w)] for y in range(h)]
    prev = [[-1 for x in range(w)] for y in range(h)]
    dist[sy][sx] = 0
    queue = [[sx, sy]]
    head = 0
    moves = [[1, 0], [-1, 0], [0, 1], [0, -1]]
    while head < len(queue):
        x, y = queue[head]
        head += 1
        d = dist[y][x] + 1
        for dx, dy in moves:
            nx = x + dx
            ny = y + dy
            if 0 <= nx < w and 0 <= ny < h and grid[ny][nx] == 0 and dist[ny][nx] < 0:
                dist[ny][nx] = d
                prev[ny][nx] = y * w + x
                queue.append([nx, ny])
    return [dist, prev, head]


def path_length(prev, w, tx, ty):
    n = 0
    at = ty * w + tx
    while at != 0:
        at = prev[int(at / w)][at % w]
        n += 1
    return n


W = 800
H = 600
grid = make_grid(W, H)
dist, prev, reached = bfs(grid, W, H, 0, 0)
far = 0
far_at = [0, 0]
total = 0
for y in range(H):
    row = dist[y]
    for x in range(W):
        if row[x] > far:
            far = row[x]
            far_at = [x, y]
        if row[x] > 0:
            total += row[x]
print("reached", reached, "farthest", far, "at", far_at[0], far_at[1])
print("sum of distances", total)
if dist[H - 1][W - 1] >= 0:
    print("corner", dist[H - 1][W - 1], "path", path_length(prev, W, W - 1, H - 1))
else:
    print("corner unreachable")
