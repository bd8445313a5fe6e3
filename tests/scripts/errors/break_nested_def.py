# exit: 255
while 1:
    def f():
        break
