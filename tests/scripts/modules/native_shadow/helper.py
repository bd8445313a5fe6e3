import math
root = math.sqrt(16)
