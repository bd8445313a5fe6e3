# exit: 255
f(x) = 1
