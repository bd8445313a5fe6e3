# a script's own math.py, and a random.vkc without its source, are imported
# instead of the native modules; time, with no file, stays native
import math
print(math.sqrt(16), math.__name__, "pi" in math.__dict__)
import helper
print(helper.root == math.sqrt(16))
save("random.vkc", compile("def random():\n    return 'cached random'\n", "random.py"))
from random import random
print(random())
from time import monotonic
print(istype(monotonic(), "number"))
