class A:
    k = 7
    def __init__(self, x):
        self.x = x
    def get(self):
        return self.x
    def add(self, n):
        self.x += n
        return self
class B(A):
    def get(self):
        return self.x * 10
    def both(self):
        return A.get(self) + self.get()
a = A(3)
b = B(4)
print(a.get(), b.get(), b.both(), b.k, B.k)
# expect: 3 40 44 7 7
print(a.add(2).add(1).get())
# expect: 6
print(getmeta(B) == A, getmeta(b) == B)
# expect: 1 1
