# Module time's text of a moment: ctime of whole and fractional seconds in
# the local time zone, which both languages read from the same TZ.
import time

for t in [0, 1, 59.9, 86399, 951782400, 1700000000.5, 2147483647, 4102444800, -86400]:
    print(time.ctime(t))
print(len(time.ctime()))
