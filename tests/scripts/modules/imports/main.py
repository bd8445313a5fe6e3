# exit: 255
import m
import m
print(m.x, m.f(), m.me(), __name__)
from m import f
print(f())
from m import *
print(x, me(), __name__, __dict__["__name__"])
print(__dict__["__code__"] == m.__code__, __dict__["__dict__"] == __dict__)
from sys import *
print(version)
def inner():
    import m
    from m import x
    return m.x
print(inner())
import a
import b
print(a.fa(), b.fb())
try:
    import bad
except:
    print("bad failed")
import bad
print(bad.good, "later" in bad.__dict__)
print(load("m.vkc") == compile(load("m.py"), "m.py"))
import nosuchmod
