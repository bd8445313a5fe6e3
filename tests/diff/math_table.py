# Module math over a table of arguments: every result printed as its exact
# double (sign, 53-bit mantissa, power of two), "error" where the call
# raises. floor, ceil and trunc give whole numbers in both languages, and
# raise for infinities and NaN; the integer functions give exact integers.
import math

big = float("1.0e300")
tiny = float("1.0e-300")
least = float("5.0e-324")
xs = [0, -0.0, 1, -1, 0.5, -0.5, 2, 3, 10, 0.1, 100, 12345.678, -7.25, math.pi, math.pi / 2,
      math.e, big, -big, tiny, least, 709.5, 710, -745.2, 1.0000001, math.inf, -math.inf, math.nan]
finite = xs[0:len(xs) - 3]
pairs = [0, -0.0, 1, -1, 0.5, 2, -2, 3, 10, 0.1, -7.25, 12345.678, big, tiny, least, math.inf,
         -math.inf, math.nan]


def bits(x):
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        if x > 0:
            return "inf"
        return "-inf"
    sign = ""
    if x < 0 or (x == 0 and math.atan2(x, -1) < 0):
        sign = "-"
        x = -x
    if x == 0:
        return sign + "0"
    e = 0
    while x >= 2 ** 53:
        x = x / 2
        e = e + 1
    while x < 2 ** 52:
        x = x * 2
        e = e - 1
    return sign + str(int(x)) + "p" + str(e)


def result(f, args):
    try:
        return bits(f(*args))
    except:
        return "error"


print("constants", bits(math.pi), bits(math.e), bits(math.inf), bits(math.nan))
print("args", " ".join([bits(x) for x in xs]))
for name in ["sqrt", "exp", "log", "log2", "log10", "sin", "cos", "tan", "asin", "acos", "atan",
             "fabs", "degrees", "radians", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh",
             "expm1", "log1p", "cbrt", "exp2"]:
    f = math.__dict__[name]
    print(name, " ".join([result(f, [x]) for x in xs]))
for name in ["floor", "ceil", "trunc"]:
    f = math.__dict__[name]
    print(name, " ".join([bits(f(x) + 0) for x in finite]), " ".join([result(f, [x]) for x in xs[len(xs) - 3:]]))
for name in ["isnan", "isinf", "isfinite"]:
    f = math.__dict__[name]
    print(name, " ".join([str(int(f(x))) for x in xs]))
for name in ["pow", "atan2", "fmod", "log", "hypot", "copysign"]:
    f = math.__dict__[name]
    for x in pairs:
        print(name, bits(x), " ".join([result(f, [x, y]) for y in pairs]))
print("hypot", result(math.hypot, []), result(math.hypot, [-3]), result(math.hypot, [3, 4, 12]))
print("tau", bits(math.tau))
close = [0, 1, 1.0000000001, 1.000000001, -1, 1e-300, math.inf, -math.inf, math.nan, 100, 100.0000001]
for x in close:
    print("isclose", " ".join([str(int(math.isclose(x, y))) for y in close]))
ints = [0, 1, 2, 3, 5, 6, 10, 12, 20, 21, 22, 23, 25, 30, 52, 100, 170, 171, 1000]
for n in ints:
    print("factorial", n, result(math.factorial, [n]), result(math.isqrt, [n]), result(math.isqrt, [n * n - 1]), result(math.isqrt, [2 ** 53 - n]))
    print("comb", n, " ".join([result(math.comb, [n, k]) for k in ints]))
    print("perm", n, " ".join([result(math.perm, [n, k]) for k in ints]))
    print("gcd", n, " ".join([result(math.gcd, [n, k]) for k in ints]))
    print("lcm", n, " ".join([result(math.lcm, [n, k, 7]) for k in ints]))
print("lcm", result(math.lcm, []), result(math.lcm, [2 ** 40 + 1, 2 ** 40 + 3, 2 ** 40 + 5, 2 ** 40 + 7]), result(math.gcd, []), result(math.gcd, [-12, 18, -30]))
print("prod", result(math.prod, [[]]), result(math.prod, [ints[0:17]]), result(math.prod, [[3 for i in range(40)]]),
      result(math.prod, [[2.5, 3, 0.1]]), result(math.prod, [[-3, 7, 2 ** 60, 11]]), result(math.prod, [[2 ** 600, 2 ** 600, 0]]),
      result(math.prod, [[2 ** 600, 2 ** 600]]), result(math.prod, [[2 ** 600, 2 ** 600, 0.5]]))
for name in ["factorial", "isqrt"]:
    print(name, " ".join([result(math.__dict__[name], [x]) for x in [-1, 2.5, math.inf, math.nan]]))
