# Imported by main.py: compiled once into geometry.vkc, reused until this
# source changes.


def square(x):
    return x * x


def dist2(a, b):
    return square(a[0] - b[0]) + square(a[1] - b[1])


ORIGIN = [0, 0]
