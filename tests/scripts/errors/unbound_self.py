# exit: 255
def f():
    n = n + 1
