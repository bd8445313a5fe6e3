class Vec:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def add(self, o):
        return Vec(self.x + o.x, self.y + o.y)

    def dot(self, o):
        return self.x * o.x + self.y * o.y


def main():
    acc = Vec(0, 0)
    step = Vec(1, 2)
    total = 0
    for i in range(300000):
        acc = acc.add(step)
        total = total + acc.dot(step) % 11
    print(acc.x, acc.y, total)

main()
