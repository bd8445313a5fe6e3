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
print(a.add(2).add(1).get())
print(getmeta(B) == A, getmeta(b) == B)
