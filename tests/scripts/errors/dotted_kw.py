# exit: 255
f(a.b=1)
