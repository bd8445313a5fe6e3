# exit: 255
def f():
    for x in x:
        pass
