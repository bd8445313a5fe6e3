# The tokenizer: source text to a flat list of tokens, with indentation
# already turned into indent and dedent tokens and line ends into nl tokens.
# Tokens follow Python's lexical rules; what Python accepts and velkor does
# not is refused here with a message that names it. It also defines u_error,
# the formatter of every compile error. It imports nothing.
#
# A token is the list [type, val, line, col, items]: its kind, its value
# (the text of a symbol, name or number as written, the content of a string
# after its escapes, the width of an indent or dedent, "nl" for nl), the
# position of its first character (both counting from 1) and None. The
# parser reuses tokens as the nodes of its tree, and items then holds a
# node's children. A list is the lightest record the language has, and a
# compile makes one per token.

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
DIGITS = "0123456789"

# The keywords and operators. A run of operator characters is matched
# longest first, and no symbol is longer than three characters: SECOND maps
# the first character of each two-character symbol to the characters that
# may follow it and those to the symbol, THIRD the two-character symbols
# that "=" extends.
SYMBOLS = [
    "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class",
    "continue", "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if",
    "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try",
    "while", "with", "yield",
    "+", "-", "*", "/", "%", "@", "&", "|", "^", "~", "<", ">", "(", ")", "[", "]", "{", "}", ",",
    ":", ".", ";", "=", "**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", "+=", "-=", "*=",
    "/=", "%=", "@=", "&=", "|=", "^=", ":=", "**=", "//=", "<<=", ">>="]
KEYWORDS = {}
OPERATORS = {}
SECOND = {}
THIRD = {}


# The tables are filled by functions, not by loops of the module body: a
# body without a loop runs at once, where one with a loop is translated
# first, which costs more than running it.
def sort_symbols():
    for s in SYMBOLS:
        if s[0] in LETTERS:
            KEYWORDS[s] = 1
        elif len(s) == 1:
            OPERATORS[s] = 1
        elif len(s) == 2:
            if s[0] not in SECOND:
                SECOND[s[0]] = {}
            SECOND[s[0]][s[1]] = s
        else:
            THIRD[s[:2]] = 1


def mark(keys, table, value):
    # table[k] = value for every k of keys
    for k in keys:
        table[k] = value


def characters():
    # the string of each byte, by number
    return [chr(i) for i in range(256)]


sort_symbols()
CHARACTERS = characters()

# What the main loop does with a character.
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
DOT = 11
BAD = 0         # a character no rule takes
CLASS = {}
mark(CHARACTERS, CLASS, BAD)
mark("\n", CLASS, NEWLINE)
mark("\"'", CLASS, QUOTE)
mark("#", CLASS, COMMENT)
mark("\\", CLASS, BACKSLASH)
mark(" \t\f", CLASS, BLANK)
mark(".", CLASS, DOT)
mark("!+-*/%@&|^~<>,:;=", CLASS, SYMBOL)
mark("([{", CLASS, OPEN)
mark(")]}", CLASS, CLOSE)
mark(DIGITS, CLASS, DIGIT)
mark(LETTERS, CLASS, LETTER)
CLOSER = {")": "(", "]": "[", "}": "{"}
NAME_CHARS = {}
mark(LETTERS + DIGITS, NAME_CHARS, 1)

# Numbers: the digits of each radix, the name of its literals and the
# bits of one digit.
HEX = "0123456789abcdefABCDEF"
RADIX = {"x": [16, HEX, "hexadecimal", 4], "X": [16, HEX, "hexadecimal", 4],
         "o": [8, "01234567", "octal", 3], "O": [8, "01234567", "octal", 3],
         "b": [2, "01", "binary", 1], "B": [2, "01", "binary", 1]}

# Strings: the escapes of one character, and the prefixes a quote may
# follow (those velkor refuses name what they make).
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f",
           "v": chr(11), "\\": "\\", "'": "'", '"': '"'}
OCTAL = "01234567"
BYTES = "bytes literals (b'...')"
PREFIXES = {"r": "raw", "R": "raw", "u": "", "U": "", "b": BYTES, "B": BYTES, "f": "f-strings",
            "F": "f-strings", "br": BYTES, "bR": BYTES, "Br": BYTES, "BR": BYTES, "rb": BYTES,
            "rB": BYTES, "Rb": BYTES, "RB": BYTES, "fr": "f-strings", "fR": "f-strings",
            "Fr": "f-strings", "FR": "f-strings", "rf": "f-strings", "rF": "f-strings",
            "Rf": "f-strings", "RF": "f-strings"}

# Set while a source is compiled: its errors name the file.
source_file = None
# What the string scanners give beside their results:
esc_end = 0     # index after the escape escape() decoded
line_feeds = 0  # line feeds inside the string string_end scanned
last_line = 0   # index of the first character after the last of them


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


def hex2(n):
    return HEX[n >> 4] + HEX[n & 15]


def bad_character(c):
    # the error for a character no rule takes
    n = ord(c)
    if c == "!":
        return "'!' is not an operator: use 'not', or '!=' to compare"
    if c == "\\":
        return "unexpected character after line continuation character"
    if n > 32 and n < 127:
        return "invalid character '" + c + "'"
    if n > 127:
        return "non-ASCII characters are supported only in strings and comments"
    return "invalid character (byte 0x" + hex2(n) + ")"


def tokenize(src):
    src = clean(src)
    n = len(src)
    # line feeds after the end stop every scan without a length test
    s = src + "\n\n\n\n"
    res = []
    y = 1           # the current line
    yi = 0          # index of its first character
    fy = 1          # position of the character the loop is looking at;
    fx = 1          # every token made takes it, every error names it
    nl = 1          # the next character starts a line
    opened = []     # the opening brackets not yet closed
    braces = 0      # how many
    levels = [0]    # widths of the open indentation levels, a tab to the
    alts = [0]      # next multiple of 8, and with a tab as one column
    col = 0         # the innermost level's two widths
    alt = 0
    i = 0
    while i < n:
        fy = y
        fx = i - yi + 1
        if nl:
            nl = 0
            a = i
            while s[i:i + 4] == "    ":
                i = i + 4
            w = i - a
            v = w
            while 1:
                c = s[i]
                if c == " ":
                    w = w + 1
                    v = v + 1
                elif c == "\t":
                    w = w - w % 8 + 8
                    v = v + 1
                elif c == "\f":
                    w = 0
                    v = 0
                else:
                    break
                i = i + 1
            # blank and comment-only lines, lines inside brackets and
            # trailing blanks at the end leave the indentation as it is
            if (w != col or v != alt) and c != "\n" and c != "#" and braces == 0:
                indent(src, res, levels, alts, w, v, fy, i - yi + 1)
                col = levels[len(levels) - 1]
                alt = alts[len(alts) - 1]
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
            elif (s[i] == '"' or s[i] == "'") and v in PREFIXES:
                kind = PREFIXES[v]
                if kind != "" and kind != "raw":
                    u_error(kind + " are not supported yet", src, [fy, fx])
                i = string_end(src, s, i, kind == "raw", res, fy, fx)
                y = y + line_feeds
                if line_feeds:
                    yi = last_line
            else:
                res.append(["name", v, fy, fx, None])
        elif k == BLANK:
            i = i + 1
            while s[i] == " " or s[i] == "\t" or s[i] == "\f":
                i = i + 1
            fx = i - yi
        elif k == SYMBOL:
            v = c
            i = i + 1
            if c in SECOND and s[i] in SECOND[c]:
                v = SECOND[c][s[i]]
                i = i + 1
                if v in THIRD and s[i] == "=":
                    v = v + "="
                    i = i + 1
            elif c not in OPERATORS:
                u_error(bad_character(c), src, [fy, fx])
            res.append(["symbol", v, fy, fx, None])
        elif k == OPEN:
            t = ["symbol", c, fy, fx, None]
            res.append(t)
            opened.append(t)
            braces = braces + 1
            i = i + 1
        elif k == CLOSE:
            if braces == 0:
                u_error("unmatched '" + c + "'", src, [fy, fx])
            t = opened.pop()
            braces = braces - 1
            if t[1] != CLOSER[c]:
                u_error("closing parenthesis '" + c + "' does not match opening parenthesis '" +
                        t[1] + "'", src, [fy, fx])
            res.append(["symbol", c, fy, fx, None])
            i = i + 1
        elif k == NEWLINE:
            if braces == 0:
                res.append(["nl", "nl", fy, fx, None])
            i = i + 1
            nl = 1
            y = y + 1
            yi = i
        elif k == DIGIT or (k == DOT and s[i + 1] in DIGITS):
            a = i
            i = i + 1
            while s[i] in DIGITS:
                i = i + 1
            # most literals are a few decimal digits; the rest, and a leading
            # zero that might begin an octal-looking integer, take the long way
            if s[i] in NAME_CHARS or s[i] == "." or (c == "0" and i > a + 1) or k == DOT:
                i = number_end(src, s, a, fy, fx)
            res.append(["number", s[a:i], fy, fx, None])
        elif k == DOT:
            if s[i + 1] == "." and s[i + 2] == ".":
                u_error("... (Ellipsis) is not supported yet", src, [fy, fx])
            res.append(["symbol", ".", fy, fx, None])
            i = i + 1
        elif k == QUOTE:
            i = string_end(src, s, i, 0, res, fy, fx)
            y = y + line_feeds
            if line_feeds:
                yi = last_line
        elif k == COMMENT:
            # the line feed that ends it, the one after the end at the last
            i = i + s[i:].index("\n")
        elif k == BACKSLASH and s[i + 1] == "\n" and i + 2 < n:
            # a continued line: no token, and its leading blanks are
            # skipped as ordinary blanks
            i = i + 2
            y = y + 1
            yi = i
        elif k == BACKSLASH and i + 2 >= n:
            u_error("unexpected end of file after a line continuation", src, [fy, fx])
        else:
            u_error(bad_character(c), src, [fy, fx])
    if braces > 0:
        t = opened[braces - 1]
        u_error("'" + t[1] + "' was never closed", src, [t[2], t[3]])
    indent(src, res, levels, alts, 0, 0, fy, fx)
    return res


def indent(src, res, levels, alts, col, alt, y, x):
    # reconciles the stack of open levels with a line indented col columns
    # (alt with a tab as one): as Python's, the two measures must order the
    # levels alike, or the indentation depends on the width of a tab
    top = len(levels) - 1
    if col > levels[top]:
        if alt <= alts[top]:
            u_error("inconsistent use of tabs and spaces in indentation", src, [y, x])
        levels.append(col)
        alts.append(alt)
        res.append(["indent", col, y, x, None])
        return
    while col < levels[top]:
        res.append(["dedent", levels.pop(), y, x, None])
        alts.pop()
        top = top - 1
    if col != levels[top]:
        u_error("unindent does not match any outer indentation level", src, [y, x])
    if alt != alts[top]:
        u_error("inconsistent use of tabs and spaces in indentation", src, [y, x])


def string_end(src, s, i, raw, res, fy, fx):
    # The string literal whose quote is s[i], into a string token (joined to
    # a string token just before it, as adjacent literals are); the index
    # after it. Escapes are Python's; a raw string keeps every backslash.
    global line_feeds, last_line
    n = len(src)
    q = s[i]
    triple = s[i + 1] == q and s[i + 2] == q
    what = "unterminated string"
    if triple:
        what = "unterminated triple-quoted string"
        i = i + 2
    i = i + 1
    a = i
    parts = []
    line_feeds = 0
    while 1:
        if i >= n:
            u_error(what, src, [fy, fx])
        c = s[i]
        if c == q and (not triple or (s[i + 1] == q and s[i + 2] == q)):
            break
        if c == "\n":
            if not triple:
                u_error(what, src, [fy, fx])
            line_feeds = line_feeds + 1
            last_line = i + 1
        elif c == "\\":
            if i + 1 >= n:
                u_error(what, src, [fy, fx])
            if s[i + 1] == "\n":
                line_feeds = line_feeds + 1
                last_line = i + 2
            if raw:
                # the next character is kept, and never ends the string
                i = i + 2
                continue
            parts.append(s[a:i])
            parts.append(escape(src, s, i + 1, fy, fx))
            i = esc_end
            a = i
            continue
        i = i + 1
    parts.append(s[a:i])
    text = "".join(parts)
    last = len(res) - 1
    if last >= 0 and res[last][0] == "string":
        res[last][1] = res[last][1] + text
    else:
        res.append(["string", text, fy, fx, None])
    if triple:
        return i + 3
    return i + 1


def escape(src, s, i, fy, fx):
    # the text of the escape whose backslash stands before s[i]; esc_end is
    # the index after it
    global esc_end
    c = s[i]
    esc_end = i + 1
    if c in ESCAPES:
        return ESCAPES[c]
    if c == "\n":
        return ""
    if c in OCTAL:
        v = digit(c)
        j = i + 1
        while j < i + 3 and s[j] in OCTAL:
            v = v * 8 + digit(s[j])
            j = j + 1
        esc_end = j
        if v < 256:
            return chr(v)
        return utf8(v)
    if c == "x" or c == "u" or c == "U":
        k = 2
        if c == "u":
            k = 4
        elif c == "U":
            k = 8
        v = 0
        j = i + 1
        while j < i + 1 + k:
            if s[j] not in HEX:
                u_error("truncated \\" + c + "XX" * (k >> 1) + " escape", src, [fy, fx])
            v = v * 16 + digit(s[j])
            j = j + 1
        esc_end = j
        if c == "x":
            return chr(v)
        if v > 1114111:
            u_error("illegal Unicode character in a \\U escape", src, [fy, fx])
        return utf8(v)
    if c == "N":
        u_error("\\N{...} escapes are not supported yet", src, [fy, fx])
    # an unknown escape keeps its backslash
    return "\\" + c


def utf8(v):
    # a character by number as the bytes of UTF-8, the text a velkor string
    # holds for it
    if v < 128:
        return chr(v)
    if v < 2048:
        return chr(192 + (v >> 6)) + chr(128 + (v & 63))
    if v < 65536:
        return chr(224 + (v >> 12)) + chr(128 + ((v >> 6) & 63)) + chr(128 + (v & 63))
    return (chr(240 + (v >> 18)) + chr(128 + ((v >> 12) & 63)) + chr(128 + ((v >> 6) & 63)) +
            chr(128 + (v & 63)))


def number_end(src, s, i, fy, fx):
    # the index after the number literal starting at s[i], checked against
    # Python's rules
    a = i
    if s[i] == "0" and s[i + 1] in RADIX:
        r = RADIX[s[i + 1]]
        i = i + 2
        if s[i] in DIGITS and s[i] not in r[1]:
            u_error("invalid digit '" + s[i] + "' in " + r[2] + " literal", src, [fy, fx])
        i = digit_run(src, s, i, r[1], r[2], fy, fx)
        if s[i] in NAME_CHARS:
            if s[i] in DIGITS:
                u_error("invalid digit '" + s[i] + "' in " + r[2] + " literal", src, [fy, fx])
            u_error("invalid " + r[2] + " literal", src, [fy, fx])
        return i
    whole = 1
    if s[i] != ".":
        i = digit_run(src, s, i, DIGITS, "decimal", fy, fx)
        digits = s[a:i]
    if s[i] == ".":
        whole = 0
        i = i + 1
        if s[i] in DIGITS:
            i = digit_run(src, s, i, DIGITS, "decimal", fy, fx)
    if s[i] == "e" or s[i] == "E":
        j = i + 1
        if s[j] == "+" or s[j] == "-":
            j = j + 1
        if s[j] not in DIGITS:
            u_error("invalid decimal literal", src, [fy, fx])
        whole = 0
        i = digit_run(src, s, j, DIGITS, "decimal", fy, fx)
    if s[i] == "j" or s[i] == "J":
        u_error("complex numbers are not supported", src, [fy, fx])
    if s[i] in NAME_CHARS:
        u_error("invalid decimal literal", src, [fy, fx])
    if whole and digits[0] == "0" and digits.replace("0", "").replace("_", "") != "":
        u_error("leading zeros in decimal integer literals are not permitted; use an 0o prefix "
                "for octal integers", src, [fy, fx])
    return i


def digit_run(src, s, i, digits, what, fy, fx):
    # digits with single underscores between them; the index after them
    if s[i] not in digits:
        u_error("invalid " + what + " literal", src, [fy, fx])
    i = i + 1
    while 1:
        if s[i] == "_":
            if s[i + 1] not in digits:
                u_error("invalid " + what + " literal", src, [fy, fx])
            i = i + 2
        elif s[i] in digits:
            i = i + 1
        else:
            return i


def digit(c):
    v = HEX.index(c)
    if v > 15:
        return v - 6
    return v
