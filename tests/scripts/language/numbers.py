# number literals and the printed form of numbers: integral values print
# without decimals, others with six; literals have Python's forms and values
# (tests/tables/tokens.txt compares their doubles with python3's)
print(3.0, -2.5, 0.1, 2.0000001, 0.0000001, 0.0000015, -3.0, 2.9999999)
# expect: 3 -2.500000 0.100000 2 0 0.000002 -3 3.000000
print(1 / 3, -1 / 3, 0.5, -0.5, -0.0, -0.0000001, 1000000.25)
# expect: 0.333333 -0.333333 0.500000 -0.500000 0 0 1000000.250000
print(2 ** 53, -2 ** 53, 2 ** 62, 2 ** 63, 10 ** 20)
# expect: 9007199254740992 -9007199254740992 4611686018427387904 9223372036854775808 100000000000000000000
# hexadecimal, octal and binary prefixes, a trailing dot, exponents
print(0x1f, 0xFF, 0o10, 0o07, 0b11, 7., 12, 1e5, 0.25, 2.5e-1, 1_000)
# expect: 31 255 8 7 3 7 12 100000 0.250000 0.250000 1000
# negative literals fold on their text and keep every digit
print(-3.14159265 * 100000000, -0.0000001 * 10000000, -0x10, - -5, -(2))
# expect: -314159265 -1 -16 5 -2
x = 5
print(-x, 0 - x, -x * 2)
# expect: -5 -5 -10
print(str(12) + str(0.5), str(-7), len(str(1 / 3)))
# expect: 120.500000 -7 8
