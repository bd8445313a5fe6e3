def sqrt(x):
    return "local sqrt of " + str(x)
