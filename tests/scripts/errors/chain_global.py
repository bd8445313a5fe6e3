# exit: 255
a = b = 1
