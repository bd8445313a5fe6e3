# strings: escapes, indexing, slicing, comparison and the five methods
from testlib import *
def show(items):
    return "|".join(items)
def codes(s):
    return " ".join([str(ord(c)) for c in s])

print(codes("\t\n\r\0\q\\\'\""), codes('\"'), len("a\0b"), len(""""""))
print(codes("""a\nb"""), len("""two
lines"""))

s = "hello"
print(s[0], s[-1], s[1:3], s[-3:], s[-100:100], "[" + s[3:1] + "]", s[:], s[:2], s[4:])
print("[" + "abcde"[0:-7] + "]", "[" + s[9:] + "]", s[None:2])
def at(s, i):
    return s[i]
print(fails(at, [s, 5]), fails(at, [s, -6]), fails(at, [s, "x"]), fails(at, [s, ["a", 1]]))
print("abc" < "abd", "ab" < "abc", chr(200) > "z", "B" < "a", "a" + chr(0) < "a" + chr(1))

print(",".join(["a", 1, None]), "[" + "".join([]) + "]", "-".join(["x"]), ", ".join(["a", "b", "c"]))
print(show("a,b,,c,".split(",")), show("abc".split("x")), len("".split(",")), show("a--b".split("--")))
print(show("one two".split(" ")), len(",,".split(",")))
print("hello".index("l"), "hello".index(""), "hello".index("lo"), fails("hello".index, ["z"]))
print("[" + "  x y \t\r\n".strip() + "]", "[" + " \t\n\r".strip() + "]", len((chr(12) + "x").strip()), "[" + "".strip() + "]")
print("aaaa".replace("aa", "b"), "aaa".replace("aa", "b"), "abc".replace("x", "y"), "[" + "abab".replace("ab", "") + "]")
print("a.b.c".replace(".", "::"), "abc".replace("", "-"))
print(fails("abc".split, []), fails("abc".split, [""]), fails("abc".index, []), fails("abc".replace, ["a"]))
print(fails(at, ["abc", "upper"]), "a".join == "a".join)

# split parts and slices share the string's storage but behave as strings
parts = "key=value".split("=")
print(parts[0] + "!", len(parts[1]), parts[1][1:3])
