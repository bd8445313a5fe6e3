# The parser: a top-down operator-precedence parser that turns the token list
# into one syntax tree whose nodes are tokens (lists [type, val, line, col,
# items], see tokenize). Every token kind has a binding entry (left binding
# power lbp, prefix handler nud, infix handler led, the binding power bp its
# handler parses the right operand at); statements are tokens whose prefix
# handler parses the whole statement.
import tokenize
import sys

if "velkor" not in sys.version:
    from boot import *

# How deep expressions and blocks may nest. Each level takes two frames of
# the parser and two of the code generator, and both must stay inside the
# interpreter's frame limit together with the frames of whoever compiles.
NESTING = 1000

# The parse in progress, in module globals: parsing is not re-entrant.
src = None      # the cleaned source, quoted by error messages
toks = None     # the tokens
ntoks = 0
ti = 0          # index of the next token to take
tok = None      # the current token
ent = None      # its binding entry: the one dmap held when it became current
key = None      # what the parser compares: a symbol's text, else the type
lbp = 0         # the current token's left binding power
lastterm = 0    # ti when a terminator last became current
saved = []      # keys and entries that tweak replaced, for restore
dmap = None     # the working binding table
depth = 0       # expressions and blocks being parsed, one inside the other

TERMINATORS = {"nl": 1, "eof": 1, ";": 1, "dedent": 1}


def parse(s, tokens):
    global src, toks, ntoks, ti, tok, ent, key, lbp, lastterm, saved, dmap, depth
    src = tokenize.clean(s)
    toks = tokens
    ntoks = len(tokens)
    ti = 0
    tok = None
    key = None
    lastterm = 0
    saved = []
    dmap = copy(base_dmap)
    depth = 0
    try:
        if ntoks > 0 and tokens[ntoks - 1][2] > 65535 and "-nopos" not in ARGV:
            line_limit(tokens)
        advance()
        r = block(1)
    except:
        release()
        raise
    release()
    return r


def release():
    # the state of a parse is dropped when it ends, failed or not
    global src, toks, tok, ent, dmap
    src = None
    toks = None
    tok = None
    ent = None
    dmap = None


def line_limit(tokens):
    # A statement that starts past the last line a line marker can name
    # makes the code generator refuse the source, unless it is in a class
    # body, where statements other than def and = emit nothing: such a
    # source is refused now, before it is parsed.
    level = 0
    body = -1   # indentation level of the class body being passed over
    start = 1   # the next token starts a statement
    header = 0  # a class statement began, its body may follow
    for t in tokens:
        k = t[0]
        if k == "nl":
            start = 1
        elif k == "indent" or k == "dedent":
            if k == "indent":
                level = level + 1
                if header and body < 0:
                    body = level
            else:
                level = level - 1
                if level < body:
                    body = -1
            header = 0
            start = 1
        elif start:
            start = 0
            if t[2] > 65535 and body < 0:
                error("too many lines", t)
            header = k == "symbol" and t[1] == "class"
        elif k == "symbol" and t[1] == ";":
            start = 1


def error(ctx, t):
    tokenize.u_error(ctx, src, [t[2], t[3]])


def advance(val=None):
    # takes the next token, or a new eof token past the end, and makes it
    # current with the entry dmap holds for it now
    global ti, tok, ent, key, lbp, lastterm
    if val is not None and key != val:
        error("expected " + val, tok)
    if ti < ntoks:
        t = toks[ti]
    else:
        t = ["eof", "eof", 0, 0, None]
    ti = ti + 1
    k = t[0]
    if k == "symbol":
        k = t[1]
    try:
        e = dmap[k]
    except:
        error('unknown "' + k + '"', t)
    # statement keywords and "." name the node kind they make
    if k in RETYPE:
        k = RETYPE[k]
        t[0] = k
    tok = t
    ent = e
    key = k
    lbp = e["lbp"]
    if k in TERMINATORS:
        lastterm = ti
    return t


def terminal():
    # a statement must end at a terminator; right after a dedent one token
    # has been taken, so the next statement may follow directly
    if ti - lastterm > 1:
        error("invalid statement", tok)


def expression(rbp):
    global depth
    depth = depth + 1
    if depth > NESTING:
        error("expression nested too deeply", tok)
    t = tok
    e = ent
    advance()
    # a kind that cannot start an expression has no "nud": the lookup fails
    left = e["nud"](t, e)
    while rbp < lbp:
        t = tok
        e = ent
        advance()
        left = e["led"](t, left, e)
    depth = depth - 1
    return left


def tweak(k, v):
    # switches the operator k on (its own entry) or off (a terminator) for
    # the tokens that become current until the matching restore
    saved.append(k)
    saved.append(dmap[k])
    if v:
        dmap[k] = base_dmap[k]
    else:
        dmap[k] = OFF


def restore():
    e = saved.pop()
    dmap[saved.pop()] = e


def lst(t):
    if t is None:
        return []
    k = t[0]
    if k == "symbol":
        k = t[1]
    if k == "," or k == "tuple" or k == "statements":
        return t[4]
    return [t]


def ilst(typ, t):
    return [typ, typ, t[2], t[3], lst(t)]


def infix_led(t, left, e):
    t[4] = [left, expression(e["bp"])]
    return t


def infix_is(t, left, e):
    # only "is" takes a following "not"; after "in" it is a prefix "not"
    if t[1] == "is" and key == "not":
        t[1] = "isnot"
        advance()
    t[4] = [left, expression(e["bp"])]
    return t


def infix_not(t, left, e):
    advance("in")
    t[1] = "notin"
    t[4] = [left, expression(e["bp"])]
    return t


def infix_tuple(t, left, e):
    r = expression(e["bp"])
    if left[0] == "tuple":
        left[4].append(r)
        return left
    t[4] = [left, r]
    t[0] = "tuple"
    return t


def call_led(t, left, e):
    items = [left]
    # commas separate the arguments: every token of the list, up to the
    # closing one, becomes current with the comma switched off
    tweak(",", 0)
    while key != ")":
        items.append(expression(0))
        # the comma symbol only: a string literal "," is an argument
        if key == ",":
            advance()
    restore()
    advance(")")
    return ["call", "$", t[2], t[3], items]


def get_led(t, left, e):
    items = [left]
    colon = 0
    while key != "]":
        colon = 0
        if key == ":":
            items.append(["symbol", "None", tok[2], tok[3], None])
        else:
            items.append(expression(0))
        if key == ":":
            advance()
            colon = 1
    if colon:
        items.append(["symbol", "None", tok[2], tok[3], None])
    if len(items) > 2:
        items = [left, ["slice", ":", t[2], t[3], items[1:]]]
    advance("]")
    return ["get", ".", t[2], t[3], items]


def dot_led(t, left, e):
    r = expression(e["bp"])
    r[0] = "string"
    t[4] = [left, r]
    return t


def itself(t, e):
    return t


def prefix_nud(t, e):
    t[4] = [expression(e["bp"])]
    return t


def prefix_neg(t, e):
    r = expression(50)
    # fold into the literal's text, so that no digit is lost; a literal with
    # no room left for the sign (number reads at most 31 bytes) stays a
    # subtraction
    if r[0] == "number" and r[1][0] == "-":
        r[1] = r[1][1:]
        return r
    if r[0] == "number" and len(r[1]) < 31:
        r[1] = "-" + r[1]
        return r
    t[4] = [["number", "0", t[2], t[3], None], r]
    return t


def vargs_nud(t, e):
    t[4] = [expression(e["bp"])]
    t[0] = "args"
    t[1] = "*"
    return t


def nargs_nud(t, e):
    t[4] = [expression(e["bp"])]
    t[0] = "nargs"
    t[1] = "**"
    return t


def paren_nud(t, e):
    # parentheses opened one right after the other are counted here rather
    # than parsed by recursion, so they nest without limit
    n = 1
    tweak(",", 1)
    while key == "(":
        advance()
        tweak(",", 1)
        n = n + 1
    r = expression(0)
    while n > 1:
        restore()
        advance(")")
        # what the expression that began at the closed parenthesis does next
        while 0 < lbp:
            t = tok
            e = ent
            advance()
            r = e["led"](t, r, e)
        n = n - 1
    restore()
    advance(")")
    return r


def list_nud(t, e):
    t[0] = "list"
    t[1] = "[]"
    items = []
    t[4] = items
    tweak(",", 0)
    while key != "for" and key != "]":
        items.append(expression(0))
        if key == ",":
            advance()
    if key == "for":
        t[0] = "comp"
        advance()
        tweak("in", 0)
        items.append(expression(0))
        advance("in")
        items.append(expression(0))
        restore()
    restore()
    advance("]")
    return t


def dict_nud(t, e):
    t[0] = "dict"
    t[1] = "{}"
    items = []
    t[4] = items
    tweak(",", 0)
    while key != "}":
        items.append(expression(0))
        if key == ":" or key == ",":
            advance()
    restore()
    advance("}")
    return t


def prefix_nud0(t, e):
    if key in TERMINATORS:
        return t
    t[4] = [expression(e["bp"])]
    return t


def prefix_nuds(t, e):
    return ilst(t[0], expression(0))


def from_nud(t, e):
    items = [expression(0)]
    advance("import")
    if key == "*":
        # "*" is taken alone: as a prefix operator it would swallow the
        # terminator, or fail at the end of the text
        r = tok
        advance()
        r[0] = "args"
        r[4] = []
    else:
        r = expression(0)
    items.append(r)
    t[4] = items
    return t


def def_nud(t, e):
    items = [tok]
    t[4] = items
    advance()
    advance("(")
    params = []
    items.append(["symbol", "():", t[2], t[3], params])
    tweak(",", 0)
    while key != ")":
        params.append(expression(0))
        if key == ",":
            advance()
    restore()
    advance(")")
    advance(":")
    items.append(block())
    return t


def while_nud(t, e):
    items = [expression(0)]
    advance(":")
    items.append(block())
    t[4] = items
    return t


def for_nud(t, e):
    tweak("in", 0)
    items = [expression(0)]
    advance("in")
    items.append(expression(0))
    restore()
    advance(":")
    items.append(block())
    t[4] = items
    return t


def if_nud(t, e):
    c = expression(0)
    advance(":")
    b = block()
    items = [["elif", "elif", t[2], t[3], [c, b]]]
    while key == "elif":
        p = tok
        advance()
        c = expression(0)
        advance(":")
        b = block()
        items.append(["elif", "elif", p[2], p[3], [c, b]])
    if key == "else":
        p = tok
        advance()
        advance(":")
        b = block()
        items.append(["else", "else", p[2], p[3], [b]])
    t[4] = items
    return t


def try_nud(t, e):
    advance(":")
    items = [block()]
    while key == "except":
        p = tok
        advance()
        if key == ":":
            x = ["symbol", "None", p[2], p[3], None]
        else:
            x = expression(0)
        advance(":")
        b = block()
        items.append(["except", "except", p[2], p[3], [x, b]])
    t[4] = items
    return t


def class_nud(t, e):
    items = [expression(0)]
    advance(":")
    items.append(ilst("methods", block()))
    t[4] = items
    return t


def block(top=0):
    # the body of a compound statement, or with top the whole module: one
    # statement node, or a "statements" node holding several (or none)
    global depth, lbp
    depth = depth + 1
    if depth > NESTING:
        error("too many nested blocks", tok)
    line = tok[2]
    col = tok[3]
    items = []
    if top or key == "nl":
        if not top:
            while key == "nl":
                advance()
            advance("indent")
        while key == "nl" or key == ";":
            advance()
        while not (top and key == "eof"):
            if "block" in ent:
                # a compound statement is parsed here, not by expression,
                # which keeps each nested block to two frames
                if depth >= NESTING:
                    error("too many nested blocks", tok)
                t = tok
                e = ent
                advance()
                s = e["nud"](t, e)
            else:
                s = expression(0)
            items.append(s)
            terminal()
            while key == "nl" or key == ";":
                advance()
            if key == "dedent" or key == "eof":
                break
        if top:
            advance("eof")
        else:
            advance("dedent")
    else:
        items.append(expression(0))
        while key == ";":
            advance()
            items.append(expression(0))
        terminal()
    while key == "nl":
        advance()
    # the end of a block ends the statement it belongs to: a line starting
    # with "(" or "[" after it is a statement of its own
    lbp = 0
    depth = depth - 1
    if len(items) == 1:
        return items[0]
    return ["statements", ";", line, col, items]


def i_infix(bp, led, *vs):
    for v in vs:
        base_dmap[v] = {"lbp": bp, "bp": bp, "led": led}


def i_terms(*vs):
    for v in vs:
        base_dmap[v] = {"lbp": 0, "nud": itself}


OFF = {"lbp": 0, "nud": itself}
base_dmap = {
    ",": {"lbp": 20, "bp": 20, "led": infix_tuple},
    "+": {"lbp": 50, "bp": 50, "led": infix_led},
    "-": {"lbp": 50, "bp": 50, "nud": prefix_neg, "led": infix_led},
    "not": {"lbp": 35, "bp": 35, "nud": prefix_nud, "led": infix_not},
    "%": {"lbp": 60, "bp": 60, "led": infix_led},
    "*": {"lbp": 60, "bp": 60, "nud": vargs_nud, "led": infix_led},
    "**": {"lbp": 65, "bp": 65, "nud": nargs_nud, "led": infix_led},
    "/": {"lbp": 60, "bp": 60, "led": infix_led},
    "(": {"lbp": 70, "bp": 80, "nud": paren_nud, "led": call_led},
    "[": {"lbp": 70, "bp": 80, "nud": list_nud, "led": get_led},
    "{": {"lbp": 0, "nud": dict_nud},
    ".": {"lbp": 80, "bp": 80, "led": dot_led, "type": "get"},
    "break": {"lbp": 0, "nud": itself, "type": "break"},
    "pass": {"lbp": 0, "nud": itself, "type": "pass"},
    "continue": {"lbp": 0, "nud": itself, "type": "continue"},
    "eof": {"lbp": 0},
    "def": {"lbp": 0, "nud": def_nud, "type": "def", "block": 1},
    "while": {"lbp": 0, "nud": while_nud, "type": "while", "block": 1},
    "for": {"lbp": 0, "nud": for_nud, "type": "for", "block": 1},
    "try": {"lbp": 0, "nud": try_nud, "type": "try", "block": 1},
    "if": {"lbp": 0, "nud": if_nud, "type": "if", "block": 1},
    "class": {"lbp": 0, "nud": class_nud, "type": "class", "block": 1},
    "raise": {"lbp": 0, "bp": 20, "nud": prefix_nud0, "type": "raise"},
    "return": {"lbp": 0, "bp": 10, "nud": prefix_nud0, "type": "return"},
    "import": {"lbp": 0, "bp": 20, "nud": prefix_nuds, "type": "import"},
    "from": {"lbp": 0, "bp": 20, "nud": from_nud, "type": "from"},
    "del": {"lbp": 0, "bp": 10, "nud": prefix_nuds, "type": "del"},
    "global": {"lbp": 0, "bp": 20, "nud": prefix_nuds, "type": "globals"},
    "=": {"lbp": 10, "bp": 9, "led": infix_led}}

i_infix(40, infix_led, "<", ">", "<=", ">=", "!=", "==")
i_infix(40, infix_is, "is", "in")
i_infix(10, infix_led, "+=", "-=", "*=", "/=", "&=", "|=", "^=")
i_infix(32, infix_led, "and", "&")
i_infix(31, infix_led, "^")
i_infix(30, infix_led, "or", "|")
i_infix(36, infix_led, "<<", ">>")
i_terms(")", "}", "]", ";", ":", "nl", "elif", "else", "True", "False", "None",
        "name", "string", "number", "indent", "dedent", "except")
# the node kind a token of these keys becomes
RETYPE = {}
for _k in base_dmap:
    if "type" in base_dmap[_k]:
        RETYPE[_k] = base_dmap[_k]["type"]
