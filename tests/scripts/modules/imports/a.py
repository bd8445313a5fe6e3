import b
va = "A"
def fa():
    return b.vb
