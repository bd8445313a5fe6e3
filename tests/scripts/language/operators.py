# operators: arithmetic and its precedence, comparisons across types, the
# values of and/or, not, membership, is/is not, bitwise and shift operators,
# string and list operators
print(7 + 2, 7 - 2, 7 * 2, 7 / 2, 2 ** 10, 2 ** 0.5, 2 ** -1)
# expect: 9 5 14 3.500000 1024 1.414214 0.500000
print(7 % 3, -7 % 3, 7 % -3, 7.9 % 3, -7.9 % 3)
# expect: 1 -1 1 1 -1
# division by zero is an error, as in Python
def divides(a, b):
    try:
        return a / b
    except ZeroDivisionError:
        return "raises"
print(divides(1, 0), divides(-1, 0), divides(0, 0), divides(1, float("inf")))
# expect: raises raises raises 0
# a constant on the left of % and a local on the right, in a function that
# runs often enough to be optimized
def remainder_of_7(n):
    return 7 % n
print(remainder_of_7(2), remainder_of_7(3), remainder_of_7(4), remainder_of_7(5))
# expect: 1 1 3 2
print(2 + 3 * 4, (2 + 3) * 4, 10 - 2 - 3, 100 / 10 / 5, 7 - 5 % 3)
# expect: 14 20 5 2 5
# ** groups to the right and binds tighter than unary minus
print(2 ** 3 ** 2, -2 ** 2, 2 * -3, 2 - -3)
# expect: 512 -4 -6 5

# comparisons give 1 or 0; values of different types order by type:
# None < numbers < strings < dictionaries < lists < functions
print(1 < 2, 2 <= 2, 3 > 2, 2 >= 3, 1 == 1.0, 1 != 2, 2 != 2)
# expect: 1 1 1 0 1 1 0
print("abc" < "abd", "ab" < "abc", "b" > "abc", "" < "a", "a" == "a")
# expect: 1 1 1 1 1
print(None < 0, 0 < "", "z" < {}, {} < [], [] < print, None == None)
# expect: 1 1 1 1 1 1
print([1, 2] < [1, 3], [1] < [1, 0], [2] > [1, 9], [1, "a"] == [1, "a"])
# expect: 1 1 1 1
d = {}
e = {}
print(d == d, d == e, d != e, print == print, len == print)
# expect: 1 0 1 1 0
# comparisons chain: 3 > 2 > 1 is 3 > 2 and 2 > 1
print(1 < 2 < 3, 3 > 2 > 1)
# expect: 1 1

# and/or give the operand that decided
print(0 and 1, 2 and 3, 0 or "", "" or "x", None or 0, 1 or 2, len([] and 5))
# expect: 0 3  x 0 1 0
print(len([] or [1, 2]), len([0] and [7, 8, 9]))
# expect: 2 3
print(not 0, not "a", not [], not None, not {}, not -0.0, not float("nan"))
# expect: 1 0 1 1 1 1 0
# not binds more loosely than comparisons and arithmetic
print(not 1 == 2, not 1 + 1, not 1 and 0, 1 < 2 and 3 < 4)
# expect: 1 0 0 1

# membership: substrings, list items by value, own dictionary keys
print("b" in "abc", "" in "abc", "ac" in "abc", 2 in [1, 2], [1] in [[1]])
# expect: 1 1 0 1 1
print("k" in {"k": 1}, 1 in {"1": 2}, "x" not in "abc", 3 not in [3])
# expect: 1 0 1 0
base = {"inherited": 1}
obj = {}
setmeta(obj, base)
print("inherited" in obj, obj["inherited"])
# expect: 0 1
# is compares values, is not is its negation
print([1] is [1], None is None, 1 is 2)
# expect: 1 1 0
print(1 is not 2, 2 is not 1, "a" is not "c", 3 is not 3, None is not [])
# expect: 1 1 1 0 1

# bitwise and shifts work on integers and bind more tightly than
# comparisons, as in Python
print(6 & 3, 6 | 3, 6 ^ 3, 5.7 & 3, -1 & 255)
# expect: 2 7 5 1 255
print(1 << 3, 1 << 64, 1 << 65, -8 >> 1, 256 >> 4, 1 << 2 < 3)
# expect: 8 1 2 -4 16 0
print(6 & 2 == 2, 1 | 2 ^ 3 & 1, 0 or 1 | 2)
# expect: 1 3 3

# strings and lists
print("ab" + "cd", "ab" * 3, 3 * "ab", "ab" * 2.9, "[" + "ab" * 0 + "ab" * -2 + "]")
# expect: abcd ababab ababab abab []
a = [1, 2]
b = a + [3]
print(len(a), len(b), b[2], len([] + []))
# expect: 2 3 3 0
