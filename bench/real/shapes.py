# Method-heavy code: a class hierarchy four levels deep whose methods call each other,
# overridden methods reaching their base's version explicitly.
class Shape:
    def __init__(self, name):
        self.name = name
        self.moves = 0

    def area(self):
        return 0

    def perimeter(self):
        return 0

    def weight(self):
        return self.area() * 3 + self.perimeter()

    def move(self, dx, dy):
        self.moves += 1
        return self.shift(dx, dy)

    def shift(self, dx, dy):
        return 0


class Polygon(Shape):
    def __init__(self, name, x, y):
        Shape.__init__(self, name)
        self.x = x
        self.y = y

    def shift(self, dx, dy):
        self.x += dx
        self.y += dy
        return self.x + self.y

    def sides(self):
        return 0


class Rect(Polygon):
    def __init__(self, name, x, y, w, h):
        Polygon.__init__(self, name, x, y)
        self.w = w
        self.h = h

    def area(self):
        return self.w * self.h

    def perimeter(self):
        return 2 * (self.w + self.h)

    def sides(self):
        return 4

    def grow(self, k):
        self.w += k
        self.h += k
        return self.area()


class Square(Rect):
    def __init__(self, name, x, y, s):
        Rect.__init__(self, name, x, y, s, s)

    def grow(self, k):
        return Rect.grow(self, k) + self.sides()

    def weight(self):
        return Rect.weight(self) + 1


class Triangle(Polygon):
    def __init__(self, name, x, y, a, b, c):
        Polygon.__init__(self, name, x, y)
        self.a = a
        self.b = b
        self.c = c

    def perimeter(self):
        return self.a + self.b + self.c

    def area(self):
        return self.a * self.b

    def sides(self):
        return 3

    def grow(self, k):
        self.a += k
        return self.perimeter()


class Scene:
    def __init__(self):
        self.shapes = []
        self.total = 0

    def add(self, s):
        self.shapes.append(s)
        return len(self.shapes)

    def tick(self, t):
        acc = 0
        for s in self.shapes:
            acc += s.move(t % 3 - 1, t % 5 - 2)
            acc += s.grow(t % 2)
            acc += s.weight() % 1000
            acc += s.sides()
        self.total = (self.total + acc) % 1000000007
        return acc


scene = Scene()
for i in range(300):
    k = i % 3
    if k == 0:
        scene.add(Rect("r" + str(i), i, -i, 1 + i % 7, 2 + i % 5))
    elif k == 1:
        scene.add(Square("s" + str(i), -i, i, 1 + i % 4))
    else:
        scene.add(Triangle("t" + str(i), i, i, 3, 4, 5))
last = 0
for t in range(2400):
    last = scene.tick(t)
moves = 0
for s in scene.shapes:
    moves += s.moves
print("total", scene.total)
print("last", last % 1000000007)
print("moves", moves)
