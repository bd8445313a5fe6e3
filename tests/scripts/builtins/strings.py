# strings: escapes, indexing, slicing, comparison and the five methods
from testlib import *
def show(items):
    return "|".join(items)
def codes(s):
    return " ".join([str(ord(c)) for c in s])

print(codes("\t\n\r\0\q\\\'\""), codes('\"'), len("a\0b"), len(""""""))
# expect: 9 10 13 0 92 113 92 39 34 34 3 0
print(codes("""a\nb"""), len("""two
lines"""))
# expect: 97 10 98 9

s = "hello"
print(s[0], s[-1], s[1:3], s[-3:], s[-100:100], "[" + s[3:1] + "]", s[:], s[:2], s[4:])
# expect: h o el llo hello [] hello he o
print("[" + "abcde"[0:-7] + "]", "[" + s[9:] + "]", s[None:2])
# expect: [] [] he
def at(s, i):
    return s[i]
print(fails(at, [s, 5]), fails(at, [s, -6]), fails(at, [s, "x"]), fails(at, [s, ["a", 1]]))
# expect: raises raises raises raises
print("abc" < "abd", "ab" < "abc", chr(200) > "z", "B" < "a", "a" + chr(0) < "a" + chr(1))
# expect: 1 1 1 1 1

print(",".join(["a", 1, None]), "[" + "".join([]) + "]", "-".join(["x"]), ", ".join(["a", "b", "c"]))
# expect: a,1,None [] x a, b, c
print(show("a,b,,c,".split(",")), show("abc".split("x")), len("".split(",")), show("a--b".split("--")))
# expect: a|b||c| abc 1 a|b
print(show("one two".split(" ")), len(",,".split(",")))
# expect: one|two 3
print("hello".index("l"), "hello".index(""), "hello".index("lo"), fails("hello".index, ["z"]))
# expect: 2 0 3 raises
print("[" + "  x y \t\r\n".strip() + "]", "[" + " \t\n\r".strip() + "]", len((chr(12) + "x").strip()), "[" + "".strip() + "]")
# expect: [x y] [] 2 []
print("aaaa".replace("aa", "b"), "aaa".replace("aa", "b"), "abc".replace("x", "y"), "[" + "abab".replace("ab", "") + "]")
# expect: bb ba abc []
print("a.b.c".replace(".", "::"), "abc".replace("", "-"))
# expect: a::b::c -a-b-c-
print(fails("abc".split, []), fails("abc".split, [""]), fails("abc".index, []), fails("abc".replace, ["a"]))
# expect: raises raises raises raises
print(fails(at, ["abc", "upper"]), "a".join == "a".join)
# expect: raises 0

# split parts and slices share the string's storage but behave as strings
parts = "key=value".split("=")
print(parts[0] + "!", len(parts[1]), parts[1][1:3])
# expect: key! 5 al
