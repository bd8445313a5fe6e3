# number literals and the printed form of numbers: integral values print
# without decimals, others with six; literals convert like number()
print(3.0, -2.5, 0.1, 2.0000001, 0.0000001, 0.0000015, -3.0, 2.9999999)
print(1 / 3, -1 / 3, 0.5, -0.5, -0.0, -0.0000001, 1000000.25)
print(2 ** 53, -2 ** 53, 2 ** 62, 2 ** 63, 10 ** 20)
# hexadecimal, octal by a leading zero, a trailing dot, an exponent without
# a fraction is cut at the e (the text has no dot, so it is read as an integer)
print(0x1f, 0xff, 010, 007, 7., 12, 1e5, 0.25)
# negative literals fold on their text and keep every digit
print(-3.14159265 * 100000000, -0.0000001 * 10000000, -0x10, - -5, -(2))
x = 5
print(-x, 0 - x, -x * 2)
print(str(12) + str(0.5), str(-7), len(str(1 / 3)))
