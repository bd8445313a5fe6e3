# Build-time shim: lets a python3 host run the compiler's own sources, so the
# four compiler images can be made without an earlier velkor. It supplies
# velkor's builtins with velkor's semantics wherever the compiler relies on
# them. The compiler modules merge it into their globals only when they do
# not run under velkor; velkor itself never imports it.
import builtins as _b
import math as _math
import os as _os
import re as _re
import struct as _struct
import sys as _sys

ARGV = _sys.argv


def _trunc32(x):
    if x != x:
        return 0
    x = _b.int(x)
    if x > 2147483647:
        return 2147483647
    if x < -2147483648:
        return -2147483648
    return x


def _trunc64(x):
    if x != x:
        return 0
    if _math.isinf(x):
        return 9223372036854775807 if x > 0 else -9223372036854775808
    x = _b.int(x)
    if x > 9223372036854775807:
        return 9223372036854775807
    if x < -9223372036854775808:
        return -9223372036854775808
    return x


def str(v):
    """The text form of a value, as velkor prints it."""
    if isinstance(v, _b.str):
        return v
    if v is None:
        return "None"
    if isinstance(v, (_b.int, _b.float)):
        if isinstance(v, _b.float) and (v != v or _math.isinf(v)):
            return "%f" % v
        t = _trunc64(v)
        if abs(v) - abs(t) < 0.000001:
            return "%d" % t
        return "%f" % v
    raise TypeError("boot.str: no text form for %r" % (v,))


_DECIMAL = _re.compile(r"[ \t\n\v\f\r]*([+-]?(\d+\.?\d*([eE][+-]?\d+)?|\.\d+([eE][+-]?\d+)?))")


def _strtol(text, base):
    i = 0
    n = len(text)
    while i < n and text[i] in " \t\n\v\f\r":
        i += 1
    sign = 1
    if i < n and text[i] in "+-":
        if text[i] == "-":
            sign = -1
        i += 1
    if base == 0:
        if text[i:i + 2] in ("0x", "0X") and i + 2 < n and text[i + 2] in "0123456789abcdefABCDEF":
            base = 16
            i += 2
        elif text[i:i + 1] == "0":
            base = 8
        else:
            base = 10
    elif base == 16 and text[i:i + 2] in ("0x", "0X"):
        i += 2
    value = 0
    while i < n:
        c = text[i].lower()
        if "0" <= c <= "9":
            d = ord(c) - 48
        elif "a" <= c <= "z":
            d = ord(c) - 87
        else:
            break
        if d >= base:
            break
        value = value * base + d
        i += 1
    value *= sign
    return max(-9223372036854775808, min(9223372036854775807, value))


def number(v, base=0):
    """velkor's float/number: numbers unchanged; short strings through
    atof (text with a ".") or strtol in the given base."""
    if isinstance(v, (_b.int, _b.float)):
        return v
    if isinstance(v, _b.str) and len(v) <= 31:
        text = v.split("\0")[0]
        if "." in text:
            m = _DECIMAL.match(text)
            return _b.float(m.group(1)) if m else 0.0
        return _strtol(text, _trunc32(base))
    raise TypeError("number() takes a number or a text of at most 31 bytes")


float = number


def int(v, base=0):
    return _trunc64(number(v, base))


def round(v, base=0):
    x = number(v, base)
    a = abs(x)
    t = _trunc64(a)
    r = t if a - t < 0.5 else t + 1
    return -r if x < 0 else r


def bool(v):
    return 1 if v else 0


def chr(n):
    return _b.chr(_trunc32(n) & 255)


def range(*args):
    if len(args) == 1:
        return list(_b.range(_trunc32(args[0])))
    if len(args) == 2 or len(args) == 3:
        step = _trunc32(args[2]) if len(args) == 3 else 1
        if step == 0:
            return []
        return list(_b.range(_trunc32(args[0]), _trunc32(args[1]), step))
    return []


def fpack(x):
    return _struct.pack("<d", x).decode("latin-1")


def istype(v, name):
    if name == "string":
        return 1 if isinstance(v, _b.str) else 0
    if name == "list":
        return 1 if isinstance(v, list) else 0
    if name == "dict":
        plain = isinstance(v, dict)
        instance = hasattr(v, "__dict__") and not callable(v)
        return 1 if plain or instance else 0
    if name == "number":
        return 1 if isinstance(v, (_b.int, _b.float)) else 0
    if name == "fnc":
        return 1 if callable(v) and not hasattr(v, "__self__") else 0
    if name == "method":
        return 1 if callable(v) and hasattr(v, "__self__") else 0
    raise TypeError("istype() takes the name of a type: string, list, dict, number, fnc or method")


def merge(a, b):
    entries = b if isinstance(b, dict) else vars(b)
    for k in list(entries):
        if isinstance(a, dict):
            a[k] = entries[k]
        else:
            setattr(a, k, entries[k])


def copy(v):
    if isinstance(v, list):
        return list(v)
    if isinstance(v, dict):
        return dict(v)
    raise TypeError("copy() takes a list or a dictionary, not '" + type(v).__name__ + "'")


def load(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def save(path, data):
    with open(path, "wb") as f:
        f.write(data.encode("latin-1"))


def exists(path):
    return 1 if _os.path.exists(path) else 0


def mtime(path):
    return _b.int(_os.stat(path).st_mtime)
