# from m import * copies m's globals but not its __name__, __code__ or
# __dict__: a later from ... import still lands in this module, whose
# name stays __main__
from a import *
from b import y
print(x, y, name(), __name__, __dict__["__name__"])
from b import z
print(z)
import a
import b
print("y" in a.__dict__, "z" in a.__dict__, a.__dict__ == __dict__, MODULES["__main__"] == __dict__)
print(__dict__["__code__"] == a.__code__, a.__name__, b.__name__)
# the names are copies: rebinding them here leaves the modules alone
x = "rebound"
print(a.x, x)
