# exit: 255
for a, b in [[1, 2]]:
    pass
