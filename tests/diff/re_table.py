# Module re over a table of patterns and texts: every search, match and
# fullmatch with its span and groups, findall, split and sub, printed the
# same by both languages ("error" where the pattern or the call is
# refused; the texts of the errors are checked by tests/builtins/re_test.cpp).
import re


def show(m):
    if m == None:
        return "None"
    parts = [str(m.start()) + "-" + str(m.end())]
    for g in range(m.re.groups + 1):
        t = m.group(g)
        if t == None:
            parts.append("None")
        else:
            parts.append("<" + t + ">")
    if m.lastindex != None:
        parts.append("last=" + str(m.lastindex))
    return " ".join(parts)


def attempt(how, f, args):
    try:
        r = f(*args)
        if how == "list":
            return "[" + "|".join([show_item(x) for x in r]) + "]"
        if how == "text":
            return "<" + r + ">"
        return show(r)
    except:
        return "error"


def show_item(x):
    if x == None:
        return "None"
    return x


rows = [
    ["abc", ["abc", "xabcx", "ab", ""]],
    ["a.c", ["abc", "a\nc", "ac"]],
    ["(?s)a.c", ["a\nc"]],
    ["a*", ["", "aaa", "baaa"]],
    ["a+?", ["aaa"]],
    ["a{2,3}", ["a", "aaaa", "aaaaaaa"]],
    ["a{2,3}?", ["aaaa"]],
    ["a{,2}b", ["aaab", "b"]],
    ["a{2}", ["aaa"]],
    ["x{", ["x{", "x"]],
    ["[a-c]+", ["xxbcaz"]],
    ["[^a-c]+", ["abxyzc"]],
    ["[]a]+", ["]a]b"]],
    ["[a\\-z]+", ["-az"]],
    ["\\d+\\s*\\w+", ["  42   apples"]],
    ["\\D\\S\\W", ["a b!"]],
    ["(a|ab)(c|bcd)(d*)", ["abcd"]],
    ["(a)|(b)", ["b", "a"]],
    ["((a)|b)+", ["ab", "ba"]],
    ["(?:ab)+", ["ababab"]],
    ["(?P<first>\\w+) (?P<last>\\w+)", ["Ada Lovelace"]],
    ["(\\w)\\1", ["abccd"]],
    ["(?P<q>['\"]).*?(?P=q)", ["say 'hi' \"x\""]],
    ["^abc$", ["abc", "abc\n", "abc\n\n", "x\nabc"]],
    ["(?m)^\\w+$", ["one\ntwo\nthree"]],
    ["\\Aab", ["ab", "xab"]],
    ["ab\\Z", ["ab", "ab\n"]],
    ["\\bcat\\b", ["cat", "concat", "a cat!"]],
    ["\\Bat\\B", ["cat", "gate"]],
    ["(?i)HeLLo", ["hello", "HELLO", "help"]],
    ["(?i)[a-f]+", ["DeadBeef"]],
    ["(?i:a)b", ["Ab", "AB"]],
    ["a(?=b)", ["ab", "ac"]],
    ["a(?!b)", ["ab", "ac"]],
    ["(?<=a)b", ["ab", "cb"]],
    ["(?<!a)b", ["ab", "cb"]],
    ["(?>a+)b", ["aaab"]],
    ["(?>a+)ab", ["aaab"]],
    ["a++b", ["aab"]],
    ["a*+a", ["aaa"]],
    ["(a)?(?(1)b|c)", ["ab", "c", "b"]],
    ["(a*)*", ["b", "aa"]],
    ["(a*)+", ["b"]],
    ["(a|b)*?c", ["abac"]],
    ["x*", ["xaxx"]],
    ["", ["ab"]],
    ["a|", ["ab"]],
    ["(?x) a b # comment\n c", ["abc"]],
    ["\\x41\\u0042\\103\\0", ["ABC\0"]],
    ["[\\d.]+", ["v1.25b"]],
    ["\\.", ["a.b"]],
    ["(", []],
    [")", []],
    ["[a", []],
    ["*a", []],
    ["a**", []],
    ["\\q", []],
    ["(?P<1>a)", []],
    ["(?<=a+)b", []],
    ["a{3,2}", []],
    ["[z-a]", []],
    ["(?P=nope)", []],
    ["\\2(a)", []],
    ["a(?i)b", []],
]
for row in rows:
    pattern = row[0]
    print("pattern", pattern)
    try:
        p = re.compile(pattern)
    except:
        print("  error")
        continue
    for text in row[1]:
        print("  search", attempt("match", p.search, [text]))
        print("  match", attempt("match", p.match, [text]), "full", attempt("match", p.fullmatch, [text]))
        print("  findall", attempt("list", p.findall, [text]), "split", attempt("list", p.split, [text]))
        print("  sub", attempt("text", p.sub, ["<\\g<0>>", text]), attempt("text", p.sub, ["-", text, 1]))

print("|".join(re.findall("\\w+", "one two  three")), "|".join(re.findall("(\\w)\\w*", "one two")))
print("|".join(re.split("[,;]\\s*", "a, b;c,,d")), "|".join(re.split("(,)", "a,b,c", 1)), "|".join(re.split("x*", "axbc")))
print(re.sub("(\\w+)@(\\w+)", "\\2 at \\1", "joe@home and ann@work"))
print(re.sub("(?P<n>\\d+)", "[\\g<n>|\\g<1>]", "a1b22"), int(re.sub("a", "\\n\\t\\\\", "xa") == "x\n\t\\"))


def double(m):
    return m.group(0) + m.group(0)


print(re.sub("\\d", double, "a1b2c3"), re.sub("x*", "-", "abxd"), re.sub("", "-", "abc"))
print(re.search("b+", "abbbc").start(), re.search("b+", "abbbc").end(), re.search("(x)?y", "y").start(1))
print(re.escape("a.b*c d-e\tf"), re.escape("plain"), re.match("a", "ba"), re.fullmatch("a|ab", "ab").group())
m = re.search("(?P<a>x)(?P<b>y)?", "x")
d = m.groupdict()
print(d["a"], d["b"], m.groupdict("-")["b"], m.lastgroup, m.lastindex, m.expand("[\\1\\g<b>]"))
print(re.compile("a", re.I).flags, re.compile("(?m)a").flags, re.compile("(?a)a").flags, re.compile("(?x)a", re.S).flags)
print(re.search("b", "abcb", 2).start(), re.compile("b").search("abcb", 2).start(), re.compile("c").search("abcb", 0, 2))
print(re.compile("^b").search("ab", 1), re.compile("b$").search("abc", 0, 2).start(), re.compile("(a)(b)").groups)
for found in re.finditer("\\d+", "a12b345c6"):
    print(found.group(), found.start(), found.end())
# Text beyond ASCII: what matched, by characters (offsets are bytes in
# velkor, characters in Python).
print("|".join(re.findall("(?a)\\w+", "café déjà")), "|".join(re.findall("\\s+", "a \t\nb")), "|".join(re.findall(".", "日本")))
print(re.sub("(?i)k", "_", "kKK"), "|".join(re.findall("(?i)[k-l]", "K")), "|".join(re.findall("(?ai)k", "K")))
print("|".join(re.findall("é+|[à-ü]+", "caféé! naïve")), "|".join(re.findall("c.f|[^a]", "cçfaé")))
print(re.match("(a)(?:b)(c)", "abc").lastindex, re.match("((a)b)", "ab").lastindex, re.match("(a)|b", "b").lastindex)
