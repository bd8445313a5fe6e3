# conversions: number/float with their text rules and bases, int, abs,
# round, bool, istype, fpack, str, chr and ord
from testlib import *

texts = ["42", "3.5", "0x10", "010", "1e3", "1.5e3", "12abc", "abc", "", "  7", "-5", " -2.5", ".5", "0x1F"]
print(show([number(t) for t in texts]))
# expect: 42 3.500000 16 8 1 1500 12 0 0 7 -5 -2.500000 0.500000 31
print(number("ff", 16), number("11", 2), number("z", 36), number("0x1f", 16), number(3), float(-1.25))
# expect: 255 3 35 31 3 -1.250000
print(number("1" * 31), fails(number, ["1" * 32]), fails(float, [None]), fails(number, [[]]), fails(number, []))
# expect: 9223372036854775808 raises raises raises raises
print(float == number, float("8") == number("8"))
# expect: 0 1

# int and float read what Python's read and refuse the rest
print(int(7.9), int(-2.7), fails(int, ["3.99"]), int("0x20", 16), int("101", 2), int(" -1_0 "))
# expect: 7 -2 raises 32 5 -10
print(float(" 2.5 "), float("1e3"), fails(float, ["1e"]), fails(float, ["0x10"]), float("-inf"))
# expect: 2.500000 1000 raises raises -inf
print(abs(-3), abs(2.5), abs("-4"), abs(-0.0))
# expect: 3 2.500000 4 0
print(round(2.5), round(-2.5), round(-0.5), round(1.4999), round(0.49), round("2.5"), round(7))
# expect: 3 -3 -1 1 0 3 7
print(fails(int, ["1" * 40]), fails(abs, [None]), fails(round, [{}]))
# expect: ok raises raises

print(show([bool(v) for v in [0, 1, -0.0, float("nan"), "", "0", [], [0], {}, None, print]]))
# expect: 0 1 0 1 0 1 0 1 0 0 1

def f():
    pass
names = ["string", "list", "dict", "number", "fnc", "method"]
values = ["s", [], {}, 1, f, bind(f, 1), None, getraw(object()), print, "a".join]
for v in values:
    print(show([istype(v, n) for n in names]))
# expect: 1 0 0 0 0 0
# expect: 0 1 0 0 0 0
# expect: 0 0 1 0 0 0
# expect: 0 0 0 1 0 0
# expect: 0 0 0 0 1 0
# expect: 0 0 0 0 0 1
# expect: 0 0 0 0 0 0
# expect: 0 0 1 0 0 0
# expect: 0 0 0 0 1 0
# expect: 0 0 0 0 0 1
print(fails(istype, [1, "none"]), fails(istype, [1, 2]))
# expect: raises raises

def bytes(s):
    return show([ord(c) for c in s])
print(bytes(fpack(1)))
# expect: 0 0 0 0 0 0 240 63
print(bytes(fpack(-2.5)))
# expect: 0 0 0 0 0 0 4 192
print(bytes(fpack(0)), len(fpack(float("inf"))), fails(fpack, ["1"]))
# expect: 0 0 0 0 0 0 0 0 8 raises

print(str(3.0), str(None), str("x"), str(-0.25), len(str(2 ** 63)))
# expect: 3 None x -0.250000 19
print(chr(65), chr(65.9), chr(321), ord(chr(-1)), ord(chr(256)), ord("A"), ord(chr(200)))
# expect: A A A 255 0 65 200
print(fails(ord, [""]), fails(ord, ["ab"]), fails(ord, [5]), fails(chr, ["a"]), fails(chr, []))
# expect: raises raises raises raises raises
