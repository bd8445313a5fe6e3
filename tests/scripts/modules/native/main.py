# exit: 255
# math, time and random: in MODULES only once imported, in every import
# form; an error of theirs reported like any other
print("math" in MODULES, "time" in MODULES, "random" in MODULES)
import math
print("math" in MODULES, "time" in MODULES, MODULES["math"] == math, math.__name__, math.__dict__ == math)
print(math.pi, math.e, math.inf, math.nan, math.sqrt(2), math.floor(-2.5), math.pow(2, 10))
import math
print(MODULES["math"] == math)
from math import sqrt
print(sqrt(16), sqrt == math.sqrt)
from time import perf_counter
print(istype(perf_counter(), "number"), "time" in MODULES, "perf_counter" in MODULES["time"])
from math import *
print(__name__, floor(2.5), degrees(pi), isnan(nan), isinf(-inf), isfinite(1))
def rolls():
    import random
    random.seed(6)
    return [random.randint(1, 6) for i in range(10)]
print(rolls() == rolls(), "random" in MODULES, "random" in __dict__)
from random import *
seed(6)
print(randint(1, 6) == rolls()[0], choice(["only"]))
try:
    math.log(-1)
except:
    print("domain error caught")
print(math.sqrt(-1))
