# Pattern and match objects as a script holds them: a replacement function
# that drops the pattern's program while sub still scans (the program stays
# until the scan ends), and a pattern whose program is gone.
import re

p = re.compile("a(b)?")


def drop(m):
    p["__program__"] = None
    return "<" + m.group(0) + ">"


print(p.sub(drop, "abaab"))
# expect: <ab><a><ab>
try:
    p.search("a")
except:
    print("refused")
# expect: refused
m = re.match("(x)(y)?", "xz")
print(m.group(1), m.group(2), m.start(2), m.end(1), m.lastindex, m.string, m.re.pattern)
# expect: x None -1 1 1 xz (x)(y)?
print(istype(re.search, "method"), istype(m.group, "method"), getmeta(m) == re.Match, getmeta(m.re) == re.Pattern)
# expect: 1 1 1 1
