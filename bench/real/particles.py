# Particles: 100,000 small objects with float fields, moved by a few attractors, then
# gathered into a binary tree of cells whose mass and centre are computed recursively.
import math

N = 100000
STEPS = 4


class Vec:
    def __init__(self, x, y):
        self.x = x
        self.y = y


class Particle:
    def __init__(self, x, y, vx, vy, mass):
        self.pos = Vec(x, y)
        self.vx = vx
        self.vy = vy
        self.mass = mass


class Cell:
    def __init__(self, left, right, mass, cx, cy):
        self.left = left
        self.right = right
        self.mass = mass
        self.cx = cx
        self.cy = cy


def make_particles(n):
    seed = 20231
    ps = []
    for i in range(n):
        seed = (seed * 48271) % 2147483647
        x = seed / 2147483647 * 200 - 100
        seed = (seed * 48271) % 2147483647
        y = seed / 2147483647 * 200 - 100
        seed = (seed * 48271) % 2147483647
        m = 0.5 + seed / 2147483647
        ps.append(Particle(x, y, 0.0, 0.0, m))
    return ps


def step(ps, attractors, dt):
    for p in ps:
        pos = p.pos
        ax = 0.0
        ay = 0.0
        for a in attractors:
            dx = a[0] - pos.x
            dy = a[1] - pos.y
            d2 = dx * dx + dy * dy + 1.0
            f = a[2] / (d2 * math.sqrt(d2))
            ax += dx * f
            ay += dy * f
        p.vx += ax * dt
        p.vy += ay * dt
        pos.x += p.vx * dt
        pos.y += p.vy * dt


def build(ps, lo, hi):
    if hi - lo == 1:
        p = ps[lo]
        return Cell(None, None, p.mass, p.pos.x, p.pos.y)
    mid = lo + int((hi - lo) / 2)
    left = build(ps, lo, mid)
    right = build(ps, mid, hi)
    m = left.mass + right.mass
    return Cell(left, right, m, (left.cx * left.mass + right.cx * right.mass) / m,
                (left.cy * left.mass + right.cy * right.mass) / m)


def depth_and_count(c):
    if c.left is None:
        return [1, 1]
    a = depth_and_count(c.left)
    b = depth_and_count(c.right)
    return [1 + max(a[0], b[0]), a[1] + b[1] + 1]


def kinetic(ps):
    e = 0.0
    for p in ps:
        e += 0.5 * p.mass * (p.vx * p.vx + p.vy * p.vy)
    return e


ps = make_particles(N)
attractors = [[0.0, 0.0, 50.0], [40.0, 30.0, 20.0], [-60.0, 10.0, 35.0]]
for s in range(STEPS):
    step(ps, attractors, 0.05)
root = build(ps, 0, len(ps))
dc = depth_and_count(root)
print("cells", dc[1], "depth", dc[0])
print("mass", int(root.mass * 1000))
print("centre", int(root.cx * 1000000), int(root.cy * 1000000))
print("kinetic", int(kinetic(ps) * 1000))
