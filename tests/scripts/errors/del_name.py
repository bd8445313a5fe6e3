# exit: 255
x = 1
del x
