# Module math over a table of arguments: every result printed as its exact
# double (sign, 53-bit mantissa, power of two), "error" where the call
# raises. floor, ceil and trunc give whole numbers in both languages: they
# are compared on finite arguments, with a zero's sign left out.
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
             "fabs", "degrees", "radians"]:
    f = math.__dict__[name]
    print(name, " ".join([result(f, [x]) for x in xs]))
for name in ["floor", "ceil", "trunc"]:
    f = math.__dict__[name]
    print(name, " ".join([bits(f(x) + 0) for x in finite]))
for name in ["isnan", "isinf", "isfinite"]:
    f = math.__dict__[name]
    print(name, " ".join([str(int(f(x))) for x in xs]))
for name in ["pow", "atan2", "fmod", "log", "hypot"]:
    f = math.__dict__[name]
    for x in pairs:
        print(name, bits(x), " ".join([result(f, [x, y]) for y in pairs]))
print("hypot", result(math.hypot, []), result(math.hypot, [-3]), result(math.hypot, [3, 4, 12]))
