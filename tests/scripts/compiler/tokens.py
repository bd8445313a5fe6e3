# the tokenizer as scripts reach it: tokenize.tokenize gives the compiler's
# own token records, lists [type, val, line, col, items]. Each line shows a
# source (with its line ends and tabs made visible) and its tokens as
# type:value, with @line,column for the cases about positions. A number
# token keeps the literal's text; a string token holds the text after its
# escapes, and adjacent literals make one token.
import tokenize

def visible(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t").replace(chr(0), "\\0")

def text(t):
    if t[0] == "nl":
        return "nl"
    if t[0] == "string":
        return "string:'" + visible(t[1]) + "'"
    return t[0] + ":" + str(t[1])

def toks(src):
    print(visible(src) + "  =>  " + " ".join([text(t) for t in tokenize.tokenize(src)]))

def at(src):
    out = []
    for t in tokenize.tokenize(src):
        out.append(text(t) + "@" + str(t[2]) + "," + str(t[3]))
    print(visible(src) + "  =>  " + " ".join(out))

toks("")
toks("x = 1")
toks("x = 1\n")
toks("if a:\n    b\nc\n")
toks("if a:\n  if b:\n    c\nd")
toks("if a:\n\tb")
toks("if a:\n    b\n   ")
toks("f(a,\n  b)")
toks("a<=-b a=-1 x**=2 x%=2 x<<=2 x//=2 -=+= a->b (y:=1) ~x @d")
toks("0x1F .5 1.5e3 12 0x1f 3.25 7. 1e5 1_000 0o17 0b101 1E-9 00 0.")
toks("'a\\tb', '\\q', '\\'', 'a\\'b', '\\\\', '\\n\\r\\0', \"\"\"\"\"\"")
toks("'\\x41\\101\\a\\b\\f\\v\\u00e9', r'\\n\\'', R'\\\\', u'x', U'y'")
toks("'''a\\nb''', \"x'y\", 'x\"y', r'''a\\nb'''")
toks("'a' 'b' \"c\"\n'd'")
toks("('a'\n 'b')")
toks("'a\\\nb'")
toks("yield lambda assert as with nonlocal async await True None")
toks("a\\\n  b\n")
toks("a\r\nb\rc\n")
toks("# c\n\n  # d\nx\n")
toks("x = [\n1,\n    2]\ny")
at("\"\"\"a\nb\"\"\" c\nd")
at("if a:\n    b\n")
at("if a:\n    b")
at("a\\\n  b c")
at("'a' \\\n 'b' c")
at("x = '''a\n\nb''' + '''\n''' + y")
