# The parser: a top-down operator-precedence parser that turns the token list
# into one syntax tree of Token nodes. Every token kind has a binding entry
# (left binding power, prefix handler nud, infix handler led); statements are
# tokens whose prefix handler parses the whole statement.
import tokenize
import sys

Token = tokenize.Token
if "velkor" not in sys.version:
    from boot import *

P = None
omap = None
dmap = None


class PData:
    # The state of one parse run.
    def __init__(self, s, tokens):
        self.s = s
        self.tokens = tokens
        self.pos = 0
        self.token = None
        self.stack = []
        self._terminal = 0

    def init(self):
        global omap, dmap
        omap = cpy(base_dmap)
        dmap = cpy(base_dmap)
        self.advance()

    def advance(self, val=None):
        if not check(self.token, val):
            error("expected " + val, self.token)
        if self.pos < len(self.tokens):
            t = self.tokens[self.pos]
        else:
            t = Token([0, 0], "eof", "eof")
        self.pos = self.pos + 1
        self.token = do(t)
        self._terminal = self._terminal + 1
        if check(self.token, "nl", "eof", ";", "dedent"):
            self._terminal = 0
        return self.token

    def terminal(self):
        # a statement must end at a terminator; right after a dedent one
        # token has been taken, so the next statement may follow directly
        if self._terminal > 1:
            error("invalid statement", self.token)


def error(ctx, t):
    tokenize.u_error(ctx, P.s, t.pos)


def check(t, *vs):
    if vs[0] is None:
        return 1
    for v in vs:
        if t.type == v:
            return 1
        if t.type == "symbol" and t.val == v:
            return 1
    return 0


def advance(val=None):
    return P.advance(val)


def expression(rbp):
    t = P.token
    advance()
    left = nud(t)
    while rbp < get_lbp(P.token):
        t = P.token
        advance()
        left = led(t, left)
    return left


def nud(t):
    return t.nud(t)


def led(t, left):
    return t.led(t, left)


def get_lbp(t):
    return t.lbp


def get_items(t):
    return t.items


def tweak(k, v):
    P.stack.append([k, dmap[k]])
    if v:
        dmap[k] = omap[k]
    else:
        dmap[k] = {"lbp": 0, "nud": itself}


def restore():
    kv = P.stack.pop()
    dmap[kv[0]] = kv[1]


def lst(t):
    if t is None:
        return []
    if check(t, ",", "tuple", "statements"):
        return t.items
    return [t]


def ilst(typ, t):
    return Token(t.pos, typ, typ, lst(t))


def cpy(d):
    r = {}
    for k in d:
        r[k] = d[k]
    return r


def gmap(t, v):
    if v not in dmap:
        error('unknown "' + v + '"', t)
    return dmap[v]


def do(t):
    if t.type == "symbol":
        r = gmap(t, t.val)
    else:
        r = gmap(t, t.type)
    merge(t, r)
    return t


def infix_led(t, left):
    t.items = [left, expression(t.bp)]
    return t


def infix_is(t, left):
    # only "is" takes a following "not"; after "in" it is a prefix "not"
    if t.val == "is" and check(P.token, "not"):
        t.val = "isnot"
        advance()
    return infix_led(t, left)


def infix_not(t, left):
    advance("in")
    t.val = "notin"
    return infix_led(t, left)


def infix_tuple(t, left):
    r = expression(t.bp)
    if left.type == "tuple":
        left.items.append(r)
        return left
    t.items = [left, r]
    t.type = "tuple"
    return t


def call_led(t, left):
    r = Token(t.pos, "call", "$", [left])
    while not check(P.token, ")"):
        tweak(",", 0)
        r.items.append(expression(0))
        # the comma symbol only: a string literal "," is an argument
        if check(P.token, ","):
            advance()
        restore()
    advance(")")
    return r


def get_led(t, left):
    r = Token(t.pos, "get", ".", [left])
    items = [left]
    colon = 0
    while not check(P.token, "]"):
        colon = 0
        if check(P.token, ":"):
            items.append(Token(P.token.pos, "symbol", "None"))
        else:
            items.append(expression(0))
        if check(P.token, ":"):
            advance()
            colon = 1
    if colon:
        items.append(Token(P.token.pos, "symbol", "None"))
    if len(items) > 2:
        items = [left, Token(t.pos, "slice", ":", items[1:])]
    r.items = items
    advance("]")
    return r


def dot_led(t, left):
    r = expression(t.bp)
    r.type = "string"
    t.items = [left, r]
    return t


def itself(t):
    return t


def prefix_nud(t):
    t.items = [expression(t.bp)]
    return t


def prefix_neg(t):
    r = expression(50)
    # fold into the literal's text, so that no digit is lost; a literal with
    # no room left for the sign (number reads at most 31 bytes) stays a
    # subtraction
    if r.type == "number" and r.val[0] == "-":
        r.val = r.val[1:]
        return r
    if r.type == "number" and len(r.val) < 31:
        r.val = "-" + r.val
        return r
    t.items = [Token(t.pos, "number", "0"), r]
    return t


def vargs_nud(t):
    prefix_nud(t)
    t.type = "args"
    t.val = "*"
    return t


def nargs_nud(t):
    prefix_nud(t)
    t.type = "nargs"
    t.val = "**"
    return t


def paren_nud(t):
    tweak(",", 1)
    r = expression(0)
    restore()
    advance(")")
    return r


def list_nud(t):
    t.type = "list"
    t.val = "[]"
    t.items = []
    tweak(",", 0)
    while not check(P.token, "for", "]"):
        t.items.append(expression(0))
        if check(P.token, ","):
            advance()
    if check(P.token, "for"):
        t.type = "comp"
        advance()
        tweak("in", 0)
        t.items.append(expression(0))
        advance("in")
        t.items.append(expression(0))
        restore()
    restore()
    advance("]")
    return t


def dict_nud(t):
    t.type = "dict"
    t.val = "{}"
    t.items = []
    tweak(",", 0)
    while not check(P.token, "}"):
        t.items.append(expression(0))
        if check(P.token, ":", ","):
            advance()
    restore()
    advance("}")
    return t


def prefix_nud0(t):
    if check(P.token, "nl", ";", "eof", "dedent"):
        return t
    return prefix_nud(t)


def prefix_nuds(t):
    return ilst(t.type, expression(0))


def from_nud(t):
    items = [expression(0)]
    advance("import")
    if check(P.token, "*"):
        # "*" is taken alone: as a prefix operator it would swallow the
        # terminator, or fail at the end of the text
        r = P.token
        advance()
        r.type = "args"
        r.items = []
    else:
        r = expression(0)
    items.append(r)
    t.items = items
    return t


def def_nud(t):
    t.items = [P.token]
    advance()
    advance("(")
    p = Token(t.pos, "symbol", "():", [])
    t.items.append(p)
    while not check(P.token, ")"):
        tweak(",", 0)
        p.items.append(expression(0))
        if check(P.token, ","):
            advance()
        restore()
    advance(")")
    advance(":")
    t.items.append(block())
    return t


def while_nud(t):
    items = [expression(0)]
    advance(":")
    items.append(block())
    t.items = items
    return t


def for_nud(t):
    tweak("in", 0)
    items = [expression(0)]
    advance("in")
    items.append(expression(0))
    restore()
    advance(":")
    items.append(block())
    t.items = items
    return t


def if_nud(t):
    c = expression(0)
    advance(":")
    b = block()
    items = [Token(t.pos, "elif", "elif", [c, b])]
    while check(P.token, "elif"):
        e = P.token
        advance()
        c = expression(0)
        advance(":")
        b = block()
        items.append(Token(e.pos, "elif", "elif", [c, b]))
    if check(P.token, "else"):
        e = P.token
        advance()
        advance(":")
        b = block()
        items.append(Token(e.pos, "else", "else", [b]))
    t.items = items
    return t


def try_nud(t):
    advance(":")
    items = [block()]
    while check(P.token, "except"):
        e = P.token
        advance()
        if check(P.token, ":"):
            x = Token(e.pos, "symbol", "None")
        else:
            x = expression(0)
        advance(":")
        b = block()
        items.append(Token(e.pos, "except", "except", [x, b]))
    t.items = items
    return t


def class_nud(t):
    items = [expression(0)]
    advance(":")
    items.append(ilst("methods", block()))
    t.items = items
    return t


def iblock(items):
    while check(P.token, "nl", ";"):
        advance()
    while 1:
        items.append(expression(0))
        P.terminal()
        while check(P.token, "nl", ";"):
            advance()
        if check(P.token, "dedent", "eof"):
            break


def block():
    pos = P.token.pos
    items = []
    if check(P.token, "nl"):
        while check(P.token, "nl"):
            advance()
        advance("indent")
        iblock(items)
        advance("dedent")
    else:
        items.append(expression(0))
        while check(P.token, ";"):
            advance()
            items.append(expression(0))
        P.terminal()
    while check(P.token, "nl"):
        advance()
    if len(items) > 1:
        return Token(pos, "statements", ";", items)
    return items[0]


def do_module():
    tok = P.token
    items = []
    iblock(items)
    advance("eof")
    if len(items) > 1:
        return Token(tok.pos, "statements", ";", items)
    return items[0]


def parse(s, tokens):
    global P
    P = PData(tokenize.clean(s), tokens)
    P.init()
    r = do_module()
    P = None
    return r


def i_infix(bp, led, *vs):
    for v in vs:
        base_dmap[v] = {"lbp": bp, "bp": bp, "led": led}


def i_terms(*vs):
    for v in vs:
        base_dmap[v] = {"lbp": 0, "nud": itself}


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
    "eof": {"lbp": 0, "type": "eof", "val": "eof"},
    "def": {"lbp": 0, "nud": def_nud, "type": "def"},
    "while": {"lbp": 0, "nud": while_nud, "type": "while"},
    "for": {"lbp": 0, "nud": for_nud, "type": "for"},
    "try": {"lbp": 0, "nud": try_nud, "type": "try"},
    "if": {"lbp": 0, "nud": if_nud, "type": "if"},
    "class": {"lbp": 0, "nud": class_nud, "type": "class"},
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
base_dmap["nl"]["val"] = "nl"
