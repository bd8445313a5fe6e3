# Integer and rational matrices: products, powers, Bareiss determinants and
# Gauss-Jordan inverses over exact fractions.

def gcd(a, b):
    a = abs(a)
    b = abs(b)
    while b != 0:
        a, b = b, a % b
    return a

def exact_div(a, b):
    # only called where b divides a, so the quotient is an exact integer
    return int(a / b)

class Frac:
    def __init__(self, n, d):
        if d < 0:
            n = 0 - n
            d = 0 - d
        g = gcd(n, d)
        if g > 1:
            n = exact_div(n, g)
            d = exact_div(d, g)
        self.n = n
        self.d = d
    def add(self, o):
        return Frac(self.n * o.d + o.n * self.d, self.d * o.d)
    def sub(self, o):
        return Frac(self.n * o.d - o.n * self.d, self.d * o.d)
    def mul(self, o):
        return Frac(self.n * o.n, self.d * o.d)
    def div(self, o):
        return Frac(self.n * o.d, self.d * o.n)
    def text(self):
        if self.d == 1:
            return str(self.n)
        return str(self.n) + "/" + str(self.d)

class Matrix:
    def __init__(self, rows):
        self.rows = rows
        self.h = len(rows)
        self.w = len(rows[0])
    def at(self, i, j):
        return self.rows[i][j]
    def mul(self, o):
        out = []
        for i in range(self.h):
            row = []
            for j in range(o.w):
                s = 0
                for k in range(self.w):
                    s = s + self.rows[i][k] * o.rows[k][j]
                row.append(s)
            out.append(row)
        return Matrix(out)
    def transpose(self):
        return Matrix([[self.rows[i][j] for i in range(self.h)] for j in range(self.w)])
    def power(self, e):
        result = identity(self.h)
        base = self
        while e > 0:
            if (e & 1) == 1:
                result = result.mul(base)
            base = base.mul(base)
            e = e >> 1
        return result
    def det(self):
        m = [r[:] for r in self.rows]
        n = self.h
        sign = 1
        prev = 1
        for k in range(n - 1):
            if m[k][k] == 0:
                swap = -1
                for i in range(k + 1, n):
                    if swap < 0 and m[i][k] != 0:
                        swap = i
                if swap < 0:
                    return 0
                m[k], m[swap] = m[swap], m[k]
                sign = 0 - sign
            for i in range(k + 1, n):
                for j in range(k + 1, n):
                    m[i][j] = exact_div(m[i][j] * m[k][k] - m[i][k] * m[k][j], prev)
            prev = m[k][k]
        return sign * m[n - 1][n - 1]
    def inverse(self):
        n = self.h
        a = []
        for i in range(n):
            a.append([Frac(self.rows[i][j], 1) for j in range(n)] + [Frac(int(i == j), 1) for j in range(n)])
        for c in range(n):
            p = c
            while p < n and a[p][c].n == 0:
                p = p + 1
            if p == n:
                return None
            a[c], a[p] = a[p], a[c]
            piv = a[c][c]
            a[c] = [x.div(piv) for x in a[c]]
            for r in range(n):
                if r != c and a[r][c].n != 0:
                    f = a[r][c]
                    a[r] = [a[r][j].sub(f.mul(a[c][j])) for j in range(2 * n)]
        return [row[n:] for row in a]
    def show(self):
        width = 1
        for r in self.rows:
            for v in r:
                width = max(width, len(str(v)))
        for r in self.rows:
            print("  [" + " ".join([(" " * width + str(v))[len(str(v)):] for v in r]) + "]")

def identity(n):
    return Matrix([[int(i == j) for j in range(n)] for i in range(n)])

def main():
    a = Matrix([[2, -1, 0], [1, 3, 4], [0, 5, -2]])
    b = Matrix([[1, 2], [0, -1], [3, 1]])
    print("a * b")
    a.mul(b).show()
    print("b transposed")
    b.transpose().show()
    print("a ^ 5")
    a.power(5).show()
    fib = Matrix([[1, 1], [1, 0]]).power(70)
    print("fib 70 =", fib.at(0, 1))
    cases = [a.rows, [[0, 2, 1], [1, 0, 3], [4, 1, 0]], [[1, 2], [2, 4]],
             [[3, 0, 2, -1], [1, 2, 0, -2], [4, 0, 6, -3], [5, 0, 2, 0]], [[7]]]
    for c in cases:
        m = Matrix(c)
        inv = m.inverse()
        text = "singular"
        if inv != None:
            text = " | ".join([" ".join([x.text() for x in row]) for row in inv])
        print("det", m.det(), "inverse", text)
    print("det a^3 =", a.power(3).det(), "=", a.det() * a.det() * a.det())

main()
