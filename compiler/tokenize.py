# The tokenizer: source text to a flat list of tokens, with indentation
# already turned into indent and dedent tokens and line ends into nl tokens.
# It also defines u_error, the formatter of every compile error. It imports
# nothing.
#
# A token is the list [type, val, line, col, items]: its kind, its value
# (the text of a symbol, name, number or string, the width of an indent or
# dedent, "nl" for nl), the position of its first character (both counting
# from 1) and None. The parser reuses tokens as the nodes of its tree, and
# items then holds a node's children. A list is the lightest record the
# language has, and a compile makes one per token.

ISYMBOLS = "`-=[];,./~!@$%^&*()+{}:<>?|"
SYMBOLS = [
    "def", "class", "yield", "return", "pass", "and", "or", "not", "in",
    "import", "is", "while", "break", "for", "continue", "if", "else", "elif",
    "try", "except", "raise", "True", "False", "None", "global", "del", "from",
    "-", "+", "*", "**", "/", "%", "<<", ">>", "-=", "+=", "*=", "/=", "=",
    "==", "!=", "<", ">", "|=", "&=", "^=", "<=", ">=", "[", "]", "{", "}",
    "(", ")", ".", ":", ",", ";", "&", "|", "!", "^"]

# Symbols are one or two characters long, so the longest match of a run of
# operator characters looks at two of them and never at the rest: SECOND
# maps the first character of each two-character symbol to the characters
# that may follow it, and those to the symbol.
OPERATORS = {}
SECOND = {}
KEYWORDS = {}
for _s in SYMBOLS:
    if _s[0] not in ISYMBOLS:
        KEYWORDS[_s] = 1
    elif len(_s) == 1:
        OPERATORS[_s] = 1
    else:
        if _s[0] not in SECOND:
            SECOND[_s[0]] = {}
        SECOND[_s[0]][_s[1]] = _s

# What the main loop does with a character; a character missing here is
# one no rule takes.
NEWLINE = 1
SYMBOL = 2
DIGIT = 3
LETTER = 4
QUOTE = 5
COMMENT = 6
BACKSLASH = 7
BLANK = 8
OPEN = 9
CLOSE = 10
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
DIGITS = "0123456789"
CLASS = {"\n": NEWLINE, '"': QUOTE, "'": QUOTE, "#": COMMENT, "\\": BACKSLASH,
         " ": BLANK, "\t": BLANK}
for _c in ISYMBOLS:
    CLASS[_c] = SYMBOL
for _c in "([{":
    CLASS[_c] = OPEN
for _c in ")]}":
    CLASS[_c] = CLOSE
for _c in DIGITS:
    CLASS[_c] = DIGIT
for _c in LETTERS:
    CLASS[_c] = LETTER
NAME_CHARS = {}
for _c in LETTERS + DIGITS:
    NAME_CHARS[_c] = 1
NUMBER_CHARS = {"x": 1}
for _c in DIGITS + "abcdef":
    NUMBER_CHARS[_c] = 1
ESCAPES = {"n": "\n", "r": chr(13), "t": "\t", "0": chr(0)}

# Set while a module is compiled for import: its errors name the file.
source_file = None


def clean(s):
    return s.replace("\r\n", "\n").replace("\r", "\n")


def u_error(ctx, s, pos):
    y = pos[0]
    x = pos[1]
    line = s.split("\n")[y - 1]
    # the line number is right-aligned in four columns, and the caret
    # stands under column x of the quoted line
    head = str(y)
    if len(head) < 4:
        head = " " * (4 - len(head)) + head
    head = head + ": "
    msg = "error: " + ctx + "\n"
    if source_file is not None:
        msg = msg + 'File "' + source_file + '", line ' + str(y) + "\n"
    msg = msg + head + line + "\n" + " " * (len(head) - 1 + x) + "^\n"
    raise msg


def tokenize(src):
    src = clean(src)
    n = len(src)
    # a line feed after the end stops every scan without a length test
    s = src + "\n"
    res = []
    y = 1           # the current line
    yi = 0          # index of its first character
    fy = 1          # position of the character the loop is looking at;
    fx = 1          # every token made takes it, every error names it
    nl = 1          # the next character starts a line
    braces = 0      # depth of open brackets
    opened = []     # the opening brackets not yet closed
    levels = [0]    # widths of the open indentation levels
    ctx = "tokenize"
    i = 0
    try:
        while i < n:
            fy = y
            fx = i - yi + 1
            if nl:
                nl = 0
                a = i
                while s[i:i + 4] == "    ":
                    i = i + 4
                while s[i] == " " or s[i] == "\t":
                    i = i + 1
                # blank and comment-only lines, lines inside brackets and
                # trailing blanks at the end leave the indentation as it is
                if s[i] != "\n" and s[i] != "#" and braces == 0:
                    indent(res, levels, i - a, fy, fx)
                continue
            c = s[i]
            k = CLASS[c]
            if k == LETTER:
                a = i
                i = i + 1
                while s[i] in NAME_CHARS:
                    i = i + 1
                v = s[a:i]
                if v in KEYWORDS:
                    res.append(["symbol", v, fy, fx, None])
                else:
                    res.append(["name", v, fy, fx, None])
            elif k == BLANK:
                i = i + 1
                while s[i] == " " or s[i] == "\t":
                    i = i + 1
                fx = i - yi
            elif k == SYMBOL:
                v = c
                i = i + 1
                if c in SECOND and s[i] in SECOND[c]:
                    v = SECOND[c][s[i]]
                    i = i + 1
                elif c not in OPERATORS:
                    u_error("tokenize", src, [fy, fx])
                res.append(["symbol", v, fy, fx, None])
            elif k == OPEN:
                t = ["symbol", c, fy, fx, None]
                res.append(t)
                opened.append(t)
                braces = braces + 1
                i = i + 1
            elif k == CLOSE:
                res.append(["symbol", c, fy, fx, None])
                # nothing keeps the depth from going below zero
                braces = braces - 1
                if len(opened) > 0:
                    opened.pop()
                i = i + 1
            elif k == NEWLINE:
                if braces == 0:
                    res.append(["nl", "nl", fy, fx, None])
                i = i + 1
                nl = 1
                y = y + 1
                yi = i
            elif k == DIGIT:
                a = i
                i = i + 1
                while s[i] in NUMBER_CHARS:
                    i = i + 1
                if s[i] == ".":
                    i = i + 1
                    while s[i] in DIGITS:
                        i = i + 1
                res.append(["number", s[a:i], fy, fx, None])
            elif k == QUOTE:
                ctx = "unterminated string"
                if n - i > 5 and s[i + 1] == c and s[i + 2] == c:
                    # triple-quoted: no escapes, line feeds kept and counted
                    ctx = "unterminated triple-quoted string"
                    i = i + 3
                    a = i
                    while i < n - 2 and not (s[i] == c and s[i + 1] == c and s[i + 2] == c):
                        if s[i] == "\n":
                            y = y + 1
                            yi = i + 1
                        i = i + 1
                    if i >= n - 2:
                        u_error(ctx, src, [fy, fx])
                    res.append(["string", s[a:i], fy, fx, None])
                    i = i + 3
                else:
                    i = i + 1
                    a = i
                    parts = []
                    while i < n and s[i] != c:
                        if s[i] == "\\":
                            parts.append(s[a:i])
                            i = i + 1
                            if i == n:
                                break
                            e = s[i]
                            if e in ESCAPES:
                                e = ESCAPES[e]
                            parts.append(e)
                            a = i + 1
                        i = i + 1
                    if i >= n:
                        u_error(ctx, src, [fy, fx])
                    parts.append(s[a:i])
                    res.append(["string", "".join(parts), fy, fx, None])
                    i = i + 1
                ctx = "tokenize"
            elif k == COMMENT:
                # the line feed that ends it, the one after the end at the last
                i = i + s[i:].index("\n")
            elif i + 1 < n and s[i + 1] == "\n":
                # a continued line: no token, and its leading blanks are
                # skipped as ordinary blanks
                i = i + 2
                y = y + 1
                yi = i
            else:
                u_error("tokenize", src, [fy, fx])
    except:
        # every failure, a missing character class included, is reported at
        # the character the loop was looking at; an unterminated string
        # has been reported with its own message
        if ctx != "tokenize":
            raise
        u_error("tokenize", src, [fy, fx])
    if braces > 0:
        t = opened[len(opened) - 1]
        u_error('unclosed "' + t[1] + '"', src, [t[2], t[3]])
    indent(res, levels, 0, fy, fx)
    return res


def indent(res, levels, v, y, x):
    # reconciles the stack of open levels with a measured width v
    top = levels[len(levels) - 1]
    if v > top:
        levels.append(v)
        res.append(["indent", v, y, x, None])
    elif v < top:
        # a width that no open level has makes index raise
        k = levels.index(v)
        while len(levels) > k + 1:
            res.append(["dedent", levels.pop(), y, x, None])
