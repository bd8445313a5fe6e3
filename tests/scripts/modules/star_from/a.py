print("a runs as", __name__)
x = "x from a"
def name():
    return __name__
