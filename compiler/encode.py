# The code generator: turns the parser's syntax tree into a module image.
# Registers are allocated per scope (the module body or one function), jumps
# go to labels that map_tags resolves into word offsets once the whole image
# is laid out, and every node is translated through do, which reports the
# first failure once, at the innermost node.
import tokenize
import sys
from tokenize import Token
if "velkor" not in sys.version:
    from boot import *

EOF = 0
ADD = 1
SUB = 2
MUL = 3
DIV = 4
POW = 5
BITAND = 6
BITOR = 7
CMP = 8
GET = 9
SET = 10
NUMBER = 11
STRING = 12
GGET = 13
GSET = 14
MOVE = 15
DEF = 16
PASS = 17
JUMP = 18
CALL = 19
RETURN = 20
IF = 21
DEBUG = 22
EQ = 23
LE = 24
LT = 25
DICT = 26
LIST = 27
NONE = 28
LEN = 29
POS = 30
PARAMS = 31
IGET = 32
FILE = 33
NAME = 34
NE = 35
HAS = 36
RAISE = 37
SETJMP = 38
MOD = 39
LSH = 40
RSH = 41
ITER = 42
DEL = 43
REGS = 44
BITXOR = 45
IFN = 46
NOT = 47
BITNOT = 48

D = None


class DState:
    # The state of one encode run: the output and label counters are shared
    # by the whole compilation, the rest belongs to the scope being
    # translated and is saved by begin and restored by end.
    def __init__(self, code, fname):
        self.code = code
        self.fname = fname
        self.lines = code.split("\n")
        self.stack = []
        self.out = []
        self._scopei = 0
        self.tstack = []
        self._tagi = 0
        self.error = 0
        # loop label identifier -> [scope number, handler depth at the loop]
        self.loops = {}
        # the fields of the current scope are set by begin

    def begin(self, g=0):
        if len(self.stack) > 0:
            self.stack.append([self.vars, self.r2n, self.n2r, self._tmpi,
                               self.mreg, self.snum, self._globals,
                               self.lineno, self.globals, self.rglobals,
                               self.cregs, self.tmpc, self.handlers])
        else:
            self.stack.append(None)
        self.vars = []
        self.r2n = {}
        self.n2r = {}
        self._tmpi = 0
        self.mreg = 0
        self.snum = str(self._scopei)
        self._globals = g
        self.lineno = -1
        self.globals = []
        self.rglobals = []
        self.cregs = ["regs"]
        self.tmpc = 0
        # labels of the try statements whose body is being translated,
        # innermost last: the handler a frame must have armed at this point
        self.handlers = []
        self._scopei = self._scopei + 1
        self.out.append(self.cregs)

    def end(self):
        self.cregs.append(self.mreg)
        code(EOF)
        if self.tmpc != 0:
            print("Warning:\nencode.py contains a register leak\n")
        if len(self.stack) > 1:
            s = self.stack.pop()
            self.vars = s[0]
            self.r2n = s[1]
            self.n2r = s[2]
            self._tmpi = s[3]
            self.mreg = s[4]
            self.snum = s[5]
            self._globals = s[6]
            self.lineno = s[7]
            self.globals = s[8]
            self.rglobals = s[9]
            self.cregs = s[10]
            self.tmpc = s[11]
            self.handlers = s[12]
        else:
            self.stack.pop()


def encode(fname, s, tree):
    global D
    root = Token([1, 1], "module", "module", [tree])
    D = DState(tokenize.clean(s), fname)
    D.begin(1)
    do(root)
    D.end()
    map_tags()
    out = D.out
    D = None
    return "".join(out)


def refuse(ctx, pos):
    # a compile error raised here is final: enclosing do calls pass it on
    D.error = 1
    tokenize.u_error(ctx, D.code, pos)


def fail(t):
    refuse("encode", t.pos)


def here():
    # where a jump is emitted, for the error of a jump that cannot be encoded
    if D.lineno > 0:
        return [D.lineno, 1]
    return [0, 0]


def insert(v):
    D.out.append(v)


def write(v):
    if istype(v, "list"):
        insert(v)
        return
    for i in range(0, len(v), 4):
        insert(["data", v[i:i + 4]])


def code(op, a=0, b=0, c=0):
    # a missing register (None) must never reach the image
    if not (istype(op, "number") and istype(a, "number") and
            istype(b, "number") and istype(c, "number")):
        raise
    insert(["code", op, a, b, c])


def code_16(op, a, n):
    insert(get_code16(op, a, n))


def get_code16(op, a, n):
    return ["code", op, a, (n & 65280) >> 8, n & 255]


def _do_string(text, r=None):
    if len(text) > 65535:
        raise
    r = get_tmp(r)
    code_16(STRING, r, len(text))
    write(text + "\0" * (4 - len(text) % 4))
    return r


def _do_number(text, r=None):
    r = get_tmp(r)
    code(NUMBER, r, 0, 0)
    write(fpack(number(text)))
    return r


def _do_none(r=None):
    r = get_tmp(r)
    code(NONE, r)
    return r


def do_string(t, r=None):
    if len(t.val) > 65535:
        refuse("string too long", t.pos)
    return _do_string(t.val, r)


def do_number(t, r=None):
    return _do_number(t.val, r)


def setpos(pos):
    if "-nopos" in ARGV:
        return
    line = pos[0]
    # line 0 is the position of nodes that stand for no source line
    if line == D.lineno or line < 1:
        return
    if line > 65535:
        refuse("too many lines", pos)
    text = D.lines[line - 1]
    if len(text) > 1019:
        refuse("line too long", pos)
    D.lineno = line
    text = text + "\0" * (4 - len(text) % 4)
    code_16(POS, len(text) >> 2, line)
    write(text)


def do_info(name="?"):
    if "-nopos" in ARGV:
        return
    t = free_tmp(_do_string(D.fname))
    code(FILE, t)
    t = free_tmp(_do_string(name))
    code(NAME, t)


def get_tag():
    t = str(D._tagi)
    D._tagi = D._tagi + 1
    return t


def stack_tag():
    t = get_tag()
    D.tstack.append(t)
    D.loops[t] = [D.snum, len(D.handlers)]
    return t


def pop_tag():
    return D.tstack.pop()


def label_of(parts):
    return D.snum + ":" + ":".join([str(p) for p in parts])


def tag(*parts):
    insert(["tag", label_of(parts)])


def jump(*parts):
    insert(["jump", label_of(parts), here()])


def setjmp(*parts):
    insert(["setjmp", label_of(parts), here()])


def fnc(*parts):
    t = label_of(parts)
    r = get_reg(t)
    insert(["fnc", r, t, here()])
    return r


def map_tags():
    tags = {}
    items = []
    n = 0
    for t in D.out:
        if t[0] == "tag":
            tags[t[1]] = n
        else:
            if t[0] == "regs":
                t = get_code16(REGS, t[1], 0)
            items.append(t)
            n = n + 1
    for k in range(len(items)):
        t = items[k]
        if t[0] == "jump" or t[0] == "setjmp":
            d = tags[t[1]] - k
            if d < -32768 or d > 32767:
                refuse("jump too far", t[2])
            if t[0] == "jump":
                items[k] = get_code16(JUMP, 0, d)
            else:
                items[k] = get_code16(SETJMP, 0, d)
        elif t[0] == "fnc":
            d = tags[t[2]] - k
            if d > 32767:
                refuse("function too long", t[3])
            items[k] = get_code16(DEF, t[1], d)
    out = []
    for t in items:
        if t[0] == "data":
            out.append(t[1])
        else:
            out.append(chr(t[1]) + chr(t[2]) + chr(t[3]) + chr(t[4]))
    D.out = out


def alloc(n):
    s = ""
    for i in range(min(255, D.mreg + n)):
        if i in D.r2n:
            s = s + "1"
        else:
            s = s + "0"
    return s.index("0" * n)


def get_tmps(n):
    r = alloc(n)
    regs = []
    for i in range(n):
        set_reg(r + i, "$" + str(D._tmpi))
        D._tmpi = D._tmpi + 1
        regs.append(r + i)
    D.tmpc = D.tmpc + n
    return regs


def get_tmp(r=None):
    if r is None:
        return get_tmps(1)[0]
    return r


def is_tmp(r):
    if r is None:
        return 0
    return D.r2n[r][0] == "$"


def un_tmp(r):
    n = D.r2n[r]
    free_reg(r)
    set_reg(r, "*" + n)


def re_tmp(r):
    # undoes un_tmp: r is an ordinary temporary again
    free_reg(r)
    set_reg(r, "$" + str(D._tmpi))
    D._tmpi = D._tmpi + 1
    D.tmpc = D.tmpc + 1


def free_tmp(r):
    if is_tmp(r):
        free_reg(r)
    return r


def free_tmps(regs):
    for r in regs:
        free_tmp(r)


def get_reg(name):
    if name not in D.n2r:
        set_reg(alloc(1), name)
    return D.n2r[name]


def set_reg(r, name):
    D.r2n[r] = name
    D.n2r[name] = r
    if D.mreg < r + 1:
        D.mreg = r + 1


def free_reg(r):
    if is_tmp(r):
        D.tmpc = D.tmpc - 1
    n = D.r2n[r]
    del D.r2n[r]
    del D.n2r[n]


def do(t, r=None):
    try:
        setpos(t.pos)
        if t.type in rmap:
            return rmap[t.type](t, r)
        return fmap[t.type](t)
    except:
        if D.error:
            raise
        D.error = 1
        tokenize.u_error("encode", D.code, t.pos)


def do_reg(t, r=None):
    return t.val


def do_name(t, r=None):
    if t.val in D.vars:
        return do_local(t)
    if t.val not in D.rglobals:
        D.rglobals.append(t.val)
    r = get_tmp(r)
    n = _do_string(t.val)
    code(GGET, r, n)
    free_tmp(n)
    return r


def do_local(t):
    # only a plain name can be bound; anything else would name a bogus local
    if t.type != "name":
        fail(t)
    if t.val in D.rglobals:
        refuse("UnboundLocalError", t.pos)
    if t.val not in D.vars:
        D.vars.append(t.val)
    return get_reg(t.val)


AUGMENTED = ["+=", "-=", "*=", "/=", "|=", "&=", "^="]
INFIX = {"<": LT, "<=": LE, "==": EQ, "!=": NE, "is": EQ, "isnot": CMP,
         "+": ADD, "-": SUB, "*": MUL, "/": DIV, "**": POW, "%": MOD,
         "<<": LSH, ">>": RSH, "&": BITAND, "|": BITOR, "^": BITXOR}


def do_symbol(t, r=None):
    v = t.val
    if v == "None":
        return _do_none(r)
    if v == "True":
        return _do_number("1", r)
    if v == "False":
        return _do_number("0", r)
    if v == "and" or v == "or":
        return logic_infix(v, t.items[0], t.items[1], r)
    if v in AUGMENTED:
        return imanage(t, do_symbol)
    if v == "not":
        return unary(NOT, t.items[0], r)
    if v == "in":
        return infix(HAS, t.items[1], t.items[0], r)
    if v == "notin":
        r = infix(HAS, t.items[1], t.items[0], r)
        z = free_tmp(_do_number("0"))
        code(EQ, r, r, z)
        return r
    if v == "=":
        return do_set_ctx(t.items[0], t.items[1])
    if v == ">":
        return infix(LT, t.items[1], t.items[0], r)
    if v == ">=":
        return infix(LE, t.items[1], t.items[0], r)
    return infix(INFIX[v], t.items[0], t.items[1], r)


def infix(op, left, right, r=None):
    r = get_tmp(r)
    b = do(left, r)
    c = do(right)
    code(op, r, b, c)
    if b != r:
        free_tmp(b)
    free_tmp(c)
    return r


def unary(op, operand, r=None):
    r = get_tmp(r)
    b = do(operand)
    code(op, r, b)
    if b != r:
        free_tmp(b)
    return r


def logic_infix(op, left, right, r=None):
    r = get_tmp(r)
    b = do(left, r)
    if b != r:
        code(MOVE, r, b)
        free_tmp(b)
    if op == "and":
        code(IF, r)
    else:
        code(IFN, r)
    t = get_tag()
    jump(t, "end")
    b = do(right, r)
    if b != r:
        code(MOVE, r, b)
        free_tmp(b)
    tag(t, "end")
    return r


def imanage(t, translator):
    t.val = t.val[:-1]
    return translator(Token(t.pos, "symbol", "=", [t.items[0], t]), None)


def do_set_ctx(k, v):
    if k.type == "name":
        if (D._globals and k.val not in D.vars) or k.val in D.globals:
            n = _do_string(k.val)
            c = do(v)
            code(GSET, n, c)
            free_tmp(n)
            free_tmp(c)
            return None
        # the variable's register comes first, but until the value is
        # computed the name is not yet a local: a read of it in the value is
        # a global one, which makes the binding an UnboundLocalError
        get_reg(k.val)
        b = do(v)
        a = do_local(k)
        code(MOVE, a, b)
        free_tmp(b)
        return a
    if k.type == "tuple" or k.type == "list":
        if v.type == "tuple" or v.type == "list":
            # every value is computed before the first target is stored
            regs = []
            for i in range(len(k.items)):
                n = get_tmp()
                b = do(v.items[i])
                code(MOVE, n, b)
                free_tmp(b)
                regs.append(n)
            for i in range(len(k.items)):
                free_tmp(do_set_ctx(k.items[i], Token(v.pos, "reg", regs[i])))
            return None
        b = do(v)
        held = is_tmp(b)
        if held:
            un_tmp(b)
        for i in range(len(k.items)):
            place = [Token(v.pos, "reg", b), Token(v.pos, "number", str(i))]
            item = Token(v.pos, "get", ".", place)
            free_tmp(do_set_ctx(k.items[i], item))
        if held:
            free_reg(b)
        return None
    # an item or attribute; a call or a literal is no place to store into
    if k.type != "get":
        fail(k)
    o = do(k.items[0])
    b = do(v)
    n = do(k.items[1])
    code(SET, o, n, b)
    free_tmp(o)
    free_tmp(n)
    return b


def manage_seq(op, dest, items):
    regs = fill_seq(items)
    emit_seq(op, dest, regs)
    if len(regs) > 0:
        return regs[0]
    return None


def fill_seq(items):
    # the values of a run of consecutive temporaries, one per item
    regs = get_tmps(len(items))
    for k in range(len(items)):
        b = do(items[k], regs[k])
        if b != regs[k]:
            code(MOVE, regs[k], b)
            free_tmp(b)
    return regs


def emit_seq(op, dest, regs):
    if len(regs) > 0:
        code(op, dest, regs[0], len(regs))
    else:
        code(op, dest, 0, 0)
    free_tmps(regs)


def do_list(t, r=None):
    r = get_tmp(r)
    manage_seq(LIST, r, t.items)
    return r


def do_dict(t, r=None):
    r = get_tmp(r)
    manage_seq(DICT, r, t.items)
    return r


def do_get(t, r=None):
    return infix(GET, t.items[0], t.items[1], r)


def do_comp(t, r=None):
    # the list is protected while the loop appends to it, then handed to the
    # caller as an ordinary temporary that its consumer releases
    c = get_tmp()
    un_tmp(c)
    code(LIST, c, 0, 0)
    slot = Token(t.pos, "get", ".", [Token(t.pos, "reg", c), Token(t.pos, "symbol", "None")])
    body = Token(t.pos, "symbol", "=", [slot, t.items[0]])
    do(Token(t.pos, "for", "for", [t.items[1], t.items[2], body]))
    re_tmp(c)
    return c


def p_filter(items):
    plain = []
    named = []
    star = None
    stars = None
    for t in items:
        if t.type == "symbol" and t.val == "=":
            named.append(t)
        elif t.type == "args":
            star = t
        elif t.type == "nargs":
            stars = t
        else:
            plain.append(t)
    return [plain, named, star, stars]


def do_call(t, r=None):
    r = get_tmp(r)
    f = do(t.items[0])
    plain, named, star, stars = p_filter(t.items[1:])
    e = None
    if len(named) > 0 or stars is not None:
        # protected while reg nodes name it, released once it is passed
        e = do(Token(t.pos, "dict", "{}", []))
        un_tmp(e)
        for a in named:
            n = a.items[0]
            if n.type != "name":
                fail(n)
            n.type = "string"
            k = do(n)
            v = do(a.items[1])
            code(SET, e, k, v)
            free_tmp(k)
            free_tmp(v)
        if stars is not None:
            m = Token(t.pos, "call", "$", [Token(t.pos, "name", "merge"),
                                           Token(t.pos, "reg", e), stars.items[0]])
            free_tmp(do(m))
    regs = fill_seq(plain)
    # PARAMS refills the one argument list of this depth, so a call made by
    # the star operand must be over before it runs
    if star is not None:
        v = do(star.items[0])
    emit_seq(PARAMS, r, regs)
    if star is not None:
        k = _do_string("*")
        code(SET, r, k, v)
        free_tmp(k)
        free_tmp(v)
    if e is not None:
        k = _do_none()
        code(SET, r, k, e)
        free_tmp(k)
        free_reg(e)
    code(CALL, r, f, r)
    free_tmp(f)
    return r


def do_def(t, kls=None):
    name = t.items[0]
    if name.type != "name":
        fail(name)
    i = get_tag()
    rf = fnc(i, "end")
    D.begin()
    setpos(t.pos)
    p = do_local(Token(t.pos, "name", "__params"))
    do_info(name.val)
    plain, named, star, stars = p_filter(t.items[1].items)
    for a in plain:
        v = do_local(a)
        n = _do_none()
        code(GET, v, p, n)
        free_tmp(n)
    for a in named:
        v = do_local(a.items[0])
        b = do(a.items[1], v)
        if b != v:
            code(MOVE, v, b)
            free_tmp(b)
        n = _do_none()
        code(IGET, v, p, n)
        free_tmp(n)
    if star is not None:
        v = do_local(star.items[0])
        n = _do_string("*")
        code(GET, v, p, n)
        free_tmp(n)
    if stars is not None:
        v = do_local(stars.items[0])
        code(DICT, v, 0, 0)
        n = _do_none()
        code(IGET, v, p, n)
        free_tmp(n)
    free_tmp(do(t.items[2]))
    D.end()
    tag(i, "end")
    if kls is None:
        if D._globals:
            do_globals(Token(t.pos, "globals", "globals", [name]))
        free_tmp(do_set_ctx(name, Token(t.pos, "reg", rf)))
    else:
        n = _do_string(name.val)
        code(SET, kls, n, rf)
        free_tmp(n)
    # bound now: the register is free for the next definition
    free_reg(rf)


def do_class(t):
    head = t.items[0]
    if head.type == "name":
        name = head.val
        base = Token(head.pos, "name", "object")
    else:
        if head.items[0].type != "name":
            fail(head.items[0])
        name = head.items[0].val
        base = head.items[1]
    kls = do(Token(t.pos, "dict", "{}", []))
    un_tmp(kls)
    n = _do_string(name)
    code(GSET, n, kls)
    free_tmp(n)
    m = Token(t.pos, "call", "$", [Token(t.pos, "name", "setmeta"), Token(t.pos, "reg", kls), base])
    free_tmp(do(m))
    for s in t.items[1].items:
        if s.type == "def":
            do_def(s, kls)
        elif s.type == "symbol" and s.val == "=":
            do_classvar(s, kls)
    free_reg(kls)


def do_classvar(t, kls):
    if t.items[0].type != "name":
        fail(t.items[0])
    n = _do_string(t.items[0].val)
    v = do(t.items[1])
    code(SET, kls, n, v)
    free_tmp(n)
    free_tmp(v)


def do_while(t):
    i = stack_tag()
    tag(i, "begin")
    tag(i, "continue")
    c = do(t.items[0])
    code(IF, c)
    free_tmp(c)
    jump(i, "end")
    free_tmp(do(t.items[1]))
    jump(i, "begin")
    tag(i, "break")
    tag(i, "end")
    pop_tag()


def do_for(t):
    # as in an assignment, the iterable does not see the loop variable
    get_reg(t.items[0].val)
    s = do(t.items[1])
    v = do_local(t.items[0])
    n = _do_number("0")
    i = stack_tag()
    tag(i, "loop")
    tag(i, "continue")
    code(ITER, v, s, n)
    jump(i, "end")
    free_tmp(do(t.items[2]))
    jump(i, "loop")
    tag(i, "break")
    tag(i, "end")
    pop_tag()
    free_tmp(s)
    free_tmp(n)


def leave_loop(role):
    # a loop of an enclosing function has no label in this scope
    i = D.tstack[-1]
    loop = D.loops[i]
    if loop[0] != D.snum:
        raise
    if len(D.handlers) > loop[1]:
        arm(loop[1])
    jump(i, role)


def do_break(t):
    leave_loop("break")


def do_continue(t):
    leave_loop("continue")


def do_if(t):
    i = get_tag()
    n = 0
    for b in t.items:
        tag(i, n)
        if b.type == "elif":
            c = do(b.items[0])
            code(IF, c)
            free_tmp(c)
            jump(i, n + 1)
            free_tmp(do(b.items[1]))
        else:
            free_tmp(do(b.items[0]))
        jump(i, "end")
        n = n + 1
    tag(i, n)
    tag(i, "end")


def arm(depth):
    # the frame has one handler: leaving a try body (or a loop inside one)
    # must restore the handler of the enclosing try, not just disarm
    if depth == 0:
        code(SETJMP)
    else:
        setjmp(D.handlers[depth - 1], "except")


def do_try(t):
    i = get_tag()
    setjmp(i, "except")
    D.handlers.append(i)
    free_tmp(do(t.items[0]))
    D.handlers.pop()
    arm(len(D.handlers))
    jump(i, "end")
    tag(i, "except")
    clause = t.items[1]
    # taking the handler disarmed it; the enclosing try still protects
    if len(D.handlers) > 0:
        arm(len(D.handlers))
    free_tmp(do(clause.items[1]))
    tag(i, "end")


def do_return(t):
    if t.items:
        v = do(t.items[0])
    else:
        v = _do_none()
    code(RETURN, v)
    free_tmp(v)


def do_raise(t):
    if t.items:
        v = do(t.items[0])
    else:
        v = _do_none()
    code(RAISE, v)
    free_tmp(v)


def do_statements(t):
    for s in t.items:
        free_tmp(do(s))


def do_module(t):
    do_info()
    free_tmp(do(t.items[0]))


def do_pass(t):
    code(PASS)


def do_import(t):
    for n in t.items:
        if n.type != "name":
            fail(n)
        n.type = "string"
        v = do(Token(n.pos, "call", "$", [Token(n.pos, "name", "import"), n]))
        n.type = "name"
        free_tmp(do_set_ctx(n, Token(n.pos, "reg", v)))


def do_from(t):
    m = t.items[0]
    x = t.items[1]
    if m.type != "name":
        fail(m)
    m.type = "string"
    v = do(Token(t.pos, "call", "$", [Token(t.pos, "name", "import"), m]))
    if x.val == "*":
        import_all(t, v)
        return
    if x.type != "name":
        fail(x)
    x.type = "string"
    # reading the item through the reg node releases v
    dest = Token(t.pos, "get", ".", [Token(t.pos, "name", "__dict__"), x])
    free_tmp(do_set_ctx(dest, Token(t.pos, "get", ".", [Token(t.pos, "reg", v), x])))


def import_all(t, v):
    # copy every global of module v into the importer's dictionary except
    # the module's own "__name__", "__code__" and "__dict__"
    g = do(Token(t.pos, "name", "__dict__"))
    own = [Token(t.pos, "string", "__name__"), Token(t.pos, "string", "__code__"),
           Token(t.pos, "string", "__dict__")]
    skip = do(Token(t.pos, "list", "[]", own))
    n = _do_number("0")
    k = get_tmp()
    x = get_tmp()
    i = get_tag()
    tag(i, "loop")
    code(ITER, k, v, n)
    jump(i, "end")
    code(HAS, x, skip, k)
    code(IFN, x)
    jump(i, "loop")
    code(GET, x, v, k)
    code(SET, g, k, x)
    jump(i, "loop")
    tag(i, "end")
    free_tmps([v, g, skip, n, k, x])


def do_globals(t):
    for n in t.items:
        if n.val not in D.globals:
            D.globals.append(n.val)


def do_del(t):
    for x in t.items:
        if x.type != "get":
            fail(x)
        o = do(x.items[0])
        k = do(x.items[1])
        code(DEL, o, k)
        free_tmp(o)
        free_tmp(k)


rmap = {"list": do_list, "tuple": do_list, "slice": do_list, "dict": do_dict,
        "comp": do_comp, "name": do_name, "symbol": do_symbol,
        "number": do_number, "string": do_string, "get": do_get,
        "call": do_call, "reg": do_reg}
fmap = {"module": do_module, "statements": do_statements, "def": do_def,
        "return": do_return, "while": do_while, "if": do_if,
        "break": do_break, "pass": do_pass, "continue": do_continue,
        "for": do_for, "class": do_class, "raise": do_raise, "try": do_try,
        "import": do_import, "globals": do_globals, "del": do_del,
        "from": do_from}
