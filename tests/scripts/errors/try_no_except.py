# exit: 255
try:
    pass
