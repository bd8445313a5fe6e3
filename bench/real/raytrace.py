# A small ray tracer in floats: spheres over a checkered plane, one light, shadows and
# one reflection, rendered to a grid of grey levels that is summed into a checksum.
import math


class V:
    def __init__(self, x, y, z):
        self.x = x
        self.y = y
        self.z = z

    def add(self, o):
        return V(self.x + o.x, self.y + o.y, self.z + o.z)

    def sub(self, o):
        return V(self.x - o.x, self.y - o.y, self.z - o.z)

    def scale(self, k):
        return V(self.x * k, self.y * k, self.z * k)

    def dot(self, o):
        return self.x * o.x + self.y * o.y + self.z * o.z

    def norm(self):
        return self.scale(1.0 / math.sqrt(self.dot(self)))


class Sphere:
    def __init__(self, centre, radius, shade, mirror):
        self.centre = centre
        self.radius = radius
        self.shade = shade
        self.mirror = mirror

    def hit(self, origin, direction):
        oc = origin.sub(self.centre)
        b = oc.dot(direction)
        c = oc.dot(oc) - self.radius * self.radius
        disc = b * b - c
        if disc < 0:
            return -1.0
        t = -b - math.sqrt(disc)
        if t > 0.0001:
            return t
        return -1.0

    def normal(self, p):
        return p.sub(self.centre).norm()


SPHERES = [Sphere(V(0.0, 1.0, 5.0), 1.0, 0.9, 0.3),
           Sphere(V(-2.2, 0.7, 6.5), 0.7, 0.6, 0.0),
           Sphere(V(2.0, 0.5, 4.0), 0.5, 0.8, 0.5),
           Sphere(V(0.8, 0.3, 3.0), 0.3, 0.7, 0.0)]
LIGHT = V(-3.0, 5.0, 0.0)


def nearest(origin, direction):
    best_t = 1e9
    best = None
    for s in SPHERES:
        t = s.hit(origin, direction)
        if t > 0 and t < best_t:
            best_t = t
            best = s
    if direction.y < 0:
        t = -origin.y / direction.y
        if t > 0.0001 and t < best_t:
            return [t, None]
    if best is None:
        return None
    return [best_t, best]


def lit(p, n):
    to_light = LIGHT.sub(p).norm()
    diffuse = n.dot(to_light)
    if diffuse <= 0:
        return 0.1
    if nearest(p, to_light) is not None:
        return 0.1
    return 0.1 + 0.9 * diffuse


def trace(origin, direction, depth):
    found = nearest(origin, direction)
    if found is None:
        return 0.2 + 0.3 * direction.y
    p = origin.add(direction.scale(found[0]))
    s = found[1]
    if s is None:
        check = (math.floor(p.x) + math.floor(p.z)) % 2
        base = 0.3 if check == 0 else 0.8
        return base * lit(p, V(0.0, 1.0, 0.0))
    n = s.normal(p)
    colour = s.shade * lit(p, n)
    if s.mirror > 0 and depth < 2:
        r = direction.sub(n.scale(2 * direction.dot(n)))
        colour = colour * (1 - s.mirror) + s.mirror * trace(p, r, depth + 1)
    return colour


W = 420
H = 280
eye = V(0.0, 1.0, -1.0)
total = 0
histogram = [0 for i in range(8)]
for j in range(H):
    for i in range(W):
        d = V((i - W / 2) / H, (H / 2 - j) / H, 1.0).norm()
        level = int(trace(eye, d, 0) * 255)
        if level > 255:
            level = 255
        total += level
        histogram[int(level / 32)] += 1
print("pixels", W * H, "sum", total)
print("histogram", " ".join([str(h) for h in histogram]))
