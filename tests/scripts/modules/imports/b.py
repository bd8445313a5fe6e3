import a
vb = "B"
def fb():
    return a.va
