# exit: 255
def f():
    print(x)
    x = 1
