# The tokenizer: source text to a flat list of tokens, with indentation
# already turned into indent and dedent tokens and line ends into nl tokens.
# It also defines Token, the record every compiler stage shares, and u_error,
# the formatter of every compile error. It imports nothing.


class Token:
    # A token, and later a syntax-tree node once the parser fills items.
    def __init__(self, pos=None, type="symbol", val=None, items=None):
        # a fresh list per token: positions must never be shared by default
        if pos is None:
            pos = [0, 0]
        self.pos = pos
        self.type = type
        self.val = val
        self.items = items


class TData:
    # The state of one tokenize run.
    def __init__(self):
        self.y = 1
        self.yi = 0
        self.nl = 1
        self.res = []
        self.indent = [0]
        self.braces = 0
        self.f = [1, 1]

    def add(self, type, val):
        self.res.append(Token(self.f, type, val))


T = None

ISYMBOLS = "`-=[];,./~!@$%^&*()+{}:<>?|"
SYMBOLS = [
    "def", "class", "yield", "return", "pass", "and", "or", "not", "in",
    "import", "is", "while", "break", "for", "continue", "if", "else", "elif",
    "try", "except", "raise", "True", "False", "None", "global", "del", "from",
    "-", "+", "*", "**", "/", "%", "<<", ">>", "-=", "+=", "*=", "/=", "=",
    "==", "!=", "<", ">", "|=", "&=", "^=", "<=", ">=", "[", "]", "{", "}",
    "(", ")", ".", ":", ",", ";", "&", "|", "!", "^"]
B_BEGIN = ["[", "(", "{"]
B_END = ["]", ")", "}"]


def clean(s):
    return s.replace("\r\n", "\n").replace("\r", "\n")


def u_error(ctx, s, pos):
    y = pos[0]
    x = pos[1]
    line = s.split("\n")[y - 1]
    pre = ""
    if y < 10:
        pre = pre + " "
    if y < 100:
        pre = pre + "  "
    msg = "error: " + ctx + "\n" + pre + str(y) + ": " + line + "\n"
    msg = msg + "     " + " " * x + "^\n"
    raise msg


def tokenize(s):
    global T
    s = clean(s)
    T = TData()
    try:
        do_tokenize(s, 0, len(s))
    except:
        # every failure, a scanner's own error included, is reported at the
        # character the main loop was looking at
        u_error("tokenize", s, T.f)
    r = T.res
    T = None
    return r


def is_letter(c):
    return (c >= "a" and c <= "z") or (c >= "A" and c <= "Z")


def is_digit(c):
    return c >= "0" and c <= "9"


def do_tokenize(s, i, l):
    T.f = [T.y, i - T.yi + 1]
    while i < l:
        T.f = [T.y, i - T.yi + 1]
        c = s[i]
        if T.nl:
            T.nl = 0
            i = do_indent(s, i, l)
        elif c == "\n":
            i = do_nl(s, i, l)
        elif c in ISYMBOLS:
            i = do_symbol(s, i, l)
        elif is_digit(c):
            i = do_number(s, i, l)
        elif is_letter(c) or c == "_":
            i = do_name(s, i, l)
        elif c == '"' or c == "'":
            i = do_string(s, i, l)
        elif c == "#":
            i = do_comment(s, i, l)
        elif c == "\\" and s[i + 1] == "\n":
            # a continued line: no token, and its leading blanks are skipped
            i = i + 2
            T.y = T.y + 1
            T.yi = i
        elif c == " " or c == "\t":
            i = i + 1
        else:
            u_error("tokenize", s, T.f)
    indent(0)
    return i


def do_nl(s, i, l):
    if T.braces == 0:
        T.add("nl", None)
    i = i + 1
    T.nl = 1
    T.y = T.y + 1
    T.yi = i
    return i


def do_indent(s, i, l):
    v = 0
    while i < l and (s[i] == " " or s[i] == "\t"):
        v = v + 1
        i = i + 1
    # blank and comment-only lines, lines inside brackets and trailing blanks
    # at the end of the text leave the indentation as it is
    if i < l and s[i] != "\n" and s[i] != "#" and T.braces == 0:
        indent(v)
    return i


def indent(v):
    top = T.indent[len(T.indent) - 1]
    if v == top:
        return
    if v > top:
        T.indent.append(v)
        T.add("indent", v)
        return
    # a width that no open level has makes index raise
    n = T.indent.index(v)
    while len(T.indent) > n + 1:
        w = T.indent.pop()
        T.add("dedent", w)


def do_symbol(s, i, l):
    a = i
    v = s[i]
    found = []
    if v in SYMBOLS:
        found.append(v)
    i = i + 1
    while i < l and s[i] in ISYMBOLS:
        v = v + s[i]
        if v in SYMBOLS:
            found.append(v)
        i = i + 1
    # no symbol prefix at all makes pop raise
    v = found.pop()
    T.add("symbol", v)
    if v in B_BEGIN:
        T.braces = T.braces + 1
    elif v in B_END:
        T.braces = T.braces - 1
    return a + len(v)


def do_number(s, i, l):
    a = i
    i = i + 1
    while i < l and (is_digit(s[i]) or (s[i] >= "a" and s[i] <= "f") or s[i] == "x"):
        i = i + 1
    if i < l and s[i] == ".":
        i = i + 1
        while i < l and is_digit(s[i]):
            i = i + 1
    T.add("number", s[a:i])
    return i


def do_name(s, i, l):
    a = i
    i = i + 1
    while i < l and (is_letter(s[i]) or is_digit(s[i]) or s[i] == "_"):
        i = i + 1
    v = s[a:i]
    if v in SYMBOLS:
        T.add("symbol", v)
    else:
        T.add("name", v)
    return i


def do_string(s, i, l):
    q = s[i]
    i = i + 1
    if l - i >= 5 and s[i] == q and s[i + 1] == q:
        # triple-quoted: no escapes, line feeds kept and counted
        i = i + 2
        a = i
        while i < l - 2:
            if s[i] == q and s[i + 1] == q and s[i + 2] == q:
                T.add("string", s[a:i])
                return i + 3
            if s[i] == "\n":
                T.y = T.y + 1
                T.yi = i + 1
            i = i + 1
        return i
    parts = []
    a = i
    while i < l:
        c = s[i]
        if c == q:
            parts.append(s[a:i])
            T.add("string", "".join(parts))
            return i + 1
        if c == "\\":
            parts.append(s[a:i])
            i = i + 1
            if i >= l:
                # a backslash ending the text leaves the literal unterminated
                return i
            c = s[i]
            if c == "n":
                c = "\n"
            elif c == "r":
                c = chr(13)
            elif c == "t":
                c = "\t"
            elif c == "0":
                c = chr(0)
            parts.append(c)
            a = i + 1
        i = i + 1
    # unterminated: no token and no error
    return i


def do_comment(s, i, l):
    while i < l and s[i] != "\n":
        i = i + 1
    return i
