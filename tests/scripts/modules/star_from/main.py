# from m import * copies m's globals but not its __name__, __code__ or
# __dict__: a later from ... import still lands in this module, whose
# name stays __main__
from a import *
# expect: a runs as a
from b import y
print(x, y, name(), __name__, __dict__["__name__"])
# expect: x from a y from b a __main__ __main__
from b import z
print(z)
# expect: z from b
import a
import b
print("y" in a.__dict__, "z" in a.__dict__, a.__dict__ == __dict__, MODULES["__main__"] == __dict__)
# expect: 0 0 0 1
print(__dict__["__code__"] == a.__code__, a.__name__, b.__name__)
# expect: 0 a b
# the names are copies: rebinding them here leaves the modules alone
x = "rebound"
print(a.x, x)
# expect: x from a rebound
