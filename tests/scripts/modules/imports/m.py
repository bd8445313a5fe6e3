print("m runs", __name__)
x = 41
def f():
    return x + 1
def me():
    return __dict__["__name__"]
