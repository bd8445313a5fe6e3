# encoding limits of module images are compile errors, never wrong images;
# the largest accepted form of each limit still compiles and runs
# quoted source lines can be long: each case shows at most 40 bytes of each
from testlib import *

def repeat(text, n):
    out = []
    for i in range(n):
        out.append(text)
    return "".join(out)

case("line of 1019 bytes", "x = '" + "a" * 1013 + "'\nprint(len(x))\n", 40)
# expect: --- line of 1019 bytes: exit 0
# expect: 1013
# expect:
case("line of 1020 bytes in a function", "def f():\n    return '" + "a" * 1007 + "'\n", 40)
# expect: --- line of 1020 bytes in a function: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: line too long
# expect:    2:     return 'aaaaaaaaaaaaaaaaaaaaaa
# expect:           ^
# expect:
# expect:
case("65535 lines", "\n" * 65534 + "print('last line')\n", 40)
# expect: --- 65535 lines: exit 0
# expect: last line
# expect:
case("65536 lines", "\n" * 65535 + "x = 1\n", 40)
# expect: --- 65536 lines: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: too many lines
# expect: 65536: x = 1
# expect:         ^
# expect:
# expect:
block = repeat("a" * 99 + "\n", 655)
case("string of 65535 bytes", "x = '''" + block + "a" * 35 + "'''\nprint(len(x))\n", 40)
# expect: --- string of 65535 bytes: exit 0
# expect: 65535
# expect:
case("string of 65536 bytes", "x = 1\ny = '''" + block + "a" * 36 + "'''\n", 40)
# expect: --- string of 65536 bytes: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: string too long
# expect:    2: y = '''aaaaaaaaaaaaaaaaaaaaaaaaaaa
# expect:           ^
# expect:
# expect:
# a line of 150 constants takes about 450 words
body = repeat("    y = [" + repeat("1, ", 149) + "1]\n", 50)
case("jump of under 32768 words", "x = 1\nwhile x:\n" + body + "    x = 0\nprint('looped')\n", 40)
# expect: --- jump of under 32768 words: exit 0
# expect: looped
# expect:
case("jump of over 32767 words", "x = 1\nwhile x:\n" + body + body + "    x = 0\n", 40)
# expect: --- jump of over 32767 words: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: jump too far
# expect:    2: while x:
# expect:       ^
# expect:
# expect:
case("function body of over 32767 words", "def f():\n" + body + body + "    return 1\n", 40)
# expect: --- function body of over 32767 words: exit 255
# expect:
# expect:
# expect: Exception:
# expect: error: function too long
# expect:    1: def f():
# expect:       ^
# expect:
# expect:
