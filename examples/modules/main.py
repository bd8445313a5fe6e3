# Run from this folder: velkor main.py
import geometry
from geometry import ORIGIN

points = [[3, 4], [1, 1], [6, 8]]
for p in points:
    print(p[0], p[1], geometry.dist2(p, ORIGIN))
print("cached:", exists("geometry.vkc"))
