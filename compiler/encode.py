# The code generator: turns the parser's syntax tree into a module image.
# Every node is translated through do, which reports the first failure once,
# at the innermost node. Registers are allocated per scope (the module body
# or one function); jumps go to labels whose word offsets are filled in once
# the whole image is laid out.
#
# Registers. Each scope has up to 255 (the REGS operand is one byte). A
# register is free, a variable's (bound on its first use, held until the
# scope ends), a temporary, or a held temporary. Translators follow one
# convention: do(t, r) returns the register holding t's value, which is r
# when the value is new and r was given, a new temporary when it was not,
# and the variable's own register for a local name (r is then ignored). A
# caller that needs the value in r moves it there when do returns another
# register, and a caller that has consumed a value releases it with
# free_tmp, which frees temporaries only: variables are never copied
# needlessly and never released. A temporary that reg nodes name while
# other code runs is held (un_tmp) so that free_tmp leaves it alone, and
# freed with free_reg when its last use is emitted. Allocation takes the
# lowest free run of registers, so the same low registers serve statement
# after statement, and REGS is the high-water mark.
import tokenize
import sys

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

FREE, TEMP, HELD, NAMED = 0, 1, 2, 3
PIECE = 32  # items a display or call too large for one run takes at a time
PADS = ["\0\0\0\0", "\0\0\0", "\0\0", "\0"]
CHR = [chr(i) for i in range(256)]

# The compilation in progress, in module globals: encoding is not
# re-entrant.
source = None   # the cleaned source, quoted by error messages
file_name = None  # the file name FILE records
lines = None    # source lines, the text POS carries
nopos = 0       # no line information
out = None      # the image: words and payloads, None where a jump goes
extra = 0       # words of out beyond one per item: a word's number is
                # len(out) + extra when it is appended
fixups = None   # [index in out, word, opcode, label, register, line]
labels = None   # label -> the word it stands at
nlabels = 0
numbers = None  # payloads of number constants, by literal text
failed = 0      # an error was reported: enclosing translators pass it on
reason = "encode"   # what the innermost translator reports on failure
scopes = None   # the saved state of the enclosing scopes
nscopes = 0
tstack = None   # loops being translated, innermost last (any scope)

# The scope in progress (the module body or one function):
scope = 0       # its number
top = 0         # the module body: unqualified assignments make globals
lineno = -1     # the line of the last POS
regs_at = 0     # index in out of the REGS word
kinds = None    # per register: FREE, TEMP, HELD or NAMED
low = 0         # every register below it is in use
mreg = 0        # one more than the highest register used
n2r = None      # name -> register of the names bound to one
local = None    # the names that are local variables
gdecl = None    # the names declared global
gread = None    # the names read as globals
handlers = None  # except labels of the try bodies being translated


def encode(fname, s, tree):
    global source, file_name, lines, nopos, out, extra, fixups, labels, nlabels
    global numbers, failed, reason, scopes, nscopes, tstack
    source = tokenize.clean(s)
    file_name = fname
    lines = source.split("\n")
    nopos = "-nopos" in ARGV
    out = []
    extra = 0
    fixups = []
    labels = {}
    nlabels = 0
    numbers = {}
    failed = 0
    reason = "encode"
    scopes = []
    nscopes = 0
    tstack = []
    try:
        begin(1)
        do(["module", "module", 1, 1, [tree]])
        end()
        place_jumps()
        image = "".join(out)
    except:
        release()
        raise
    release()
    return image


def release():
    # the state of a compilation is large: drop it when the compile ends
    global source, lines, out, fixups, labels, numbers, scopes, tstack
    global kinds, n2r, local, gdecl, gread, handlers
    source = None
    lines = None
    out = None
    fixups = None
    labels = None
    numbers = None
    scopes = None
    tstack = None
    kinds = None
    n2r = None
    local = None
    gdecl = None
    gread = None
    handlers = None


def begin(g=0):
    global scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread
    global handlers, nscopes
    scopes.append([scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread,
                   handlers])
    scope = nscopes
    nscopes = nscopes + 1
    top = g
    lineno = -1
    # a scope's code starts with REGS, written when the scope ends
    regs_at = len(out)
    out.append(None)
    kinds = []
    low = 0
    mreg = 0
    n2r = {}
    local = {}
    gdecl = {}
    gread = {}
    handlers = []


def end():
    global scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread
    global handlers
    out[regs_at] = CHR[REGS] + CHR[mreg] + CHR[0] + CHR[0]
    code(EOF)
    # every temporary is released by the end of its scope
    if TEMP in kinds:
        print("Warning:\nencode.py contains a register leak\n")
    (scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread,
     handlers) = scopes.pop()


def refuse(ctx, t):
    # a compile error raised here is final: enclosing translators pass it on
    global failed
    failed = 1
    tokenize.u_error(ctx, source, [t[2], t[3]])


def fail(t):
    refuse("encode", t)


def untranslatable():
    # raised where a node cannot be translated; the innermost do reports it
    # at its node, as "error: encode" unless reason names a limit
    raise "untranslatable"


def code(op, a=0, b=0, c=0):
    # one instruction word; a missing register (None) fails the sum, so it
    # never reaches the image
    a + b + c
    out.append(CHR[op] + CHR[a] + CHR[b] + CHR[c])


def payload(text, n):
    # n words of payload after an instruction
    global extra
    out.append(text)
    extra = extra + n - 1


def _do_string(text, r=None):
    # STRING and its payload, written here rather than through code and
    # payload: every name read as a global makes one
    global extra
    n = len(text)
    if n > 65535:
        untranslatable()
    if r is None:
        r = get_tmp()
    out.append(CHR[STRING] + CHR[r] + CHR[n >> 8] + CHR[n & 255])
    out.append(text + PADS[n & 3])
    extra = extra + (n >> 2)
    return r


def _do_number(text, r=None):
    if r is None:
        r = get_tmp()
    code(NUMBER, r, 0, 0)
    if text not in numbers:
        numbers[text] = fpack(number(text))
    payload(numbers[text], 2)
    return r


def _do_none(r=None):
    if r is None:
        r = get_tmp()
    code(NONE, r)
    return r


def do_string(t, r=None):
    if len(t[1]) > 65535:
        refuse("string too long", t)
    return _do_string(t[1], r)


def do_number(t, r=None):
    return _do_number(t[1], r)


def do_constant(t, r=None):
    if t[1] == "None":
        return _do_none(r)
    if t[1] == "True":
        return _do_number("1", r)
    return _do_number("0", r)


def setpos(t):
    # a POS for the line of node t, unless the last one named that line
    global lineno
    line = t[2]
    # line 0 is the position of nodes that stand for no source line
    if nopos or line == lineno or line < 1:
        return
    if line > 65535:
        refuse("too many lines", t)
    text = lines[line - 1]
    n = len(text)
    if n > 1019:
        refuse("line too long", t)
    lineno = line
    code(POS, (n >> 2) + 1, line >> 8, line & 255)
    payload(text + PADS[n & 3], (n >> 2) + 1)


def do_info(name="?"):
    if nopos:
        return
    t = free_tmp(_do_string(file_name))
    code(FILE, t)
    t = free_tmp(_do_string(name))
    code(NAME, t)


def new_label():
    global nlabels
    nlabels = nlabels + 1
    return nlabels


def place(label):
    labels[label] = len(out) + extra


def jump_to(op, label, r=0):
    # a JUMP, SETJMP or DEF to a label; its offset is known once every label
    # is placed, and a jump that cannot be encoded is refused at the line of
    # the last POS
    n = len(out)
    fixups.append([n, n + extra, op, label, r, lineno])
    out.append(None)


def place_jumps():
    for f in fixups:
        d = labels[f[3]] - f[1]
        # a node standing for the line of the last POS before the jump
        at = ["line", None, 0, 0, None]
        if f[5] > 0:
            at = ["line", None, f[5], 1, None]
        if f[2] == DEF:
            if d > 32767:
                refuse("function too long", at)
        elif d < -32768 or d > 32767:
            refuse("jump too far", at)
        out[f[0]] = CHR[f[2]] + CHR[f[4]] + CHR[(d & 65280) >> 8] + CHR[d & 255]


def alloc(n):
    # the first register of the lowest run of n free ones, or -1 when that
    # run would pass register 254; registers from mreg on are all free
    p = low
    while p < mreg:
        if kinds[p] != FREE:
            p = p + 1
        else:
            q = p + 1
            while q < p + n and q < mreg and kinds[q] == FREE:
                q = q + 1
            if q >= p + n or q >= mreg:
                break
            p = q + 1
    if p + n > 255:
        return -1
    return p


def bind(r, k):
    global mreg, low
    while mreg <= r:
        kinds.append(FREE)
        mreg = mreg + 1
    kinds[r] = k
    if r == low:
        low = r + 1


def no_registers():
    global reason
    reason = "too many registers"
    untranslatable()


def get_tmps(n):
    # a run of n new temporaries; the first of them
    if n == 0:
        return 0
    p = alloc(n)
    if p < 0:
        no_registers()
    for i in range(n):
        bind(p + i, TEMP)
    return p


def do_run(items, first, n):
    # items[first] .. items[first + n - 1] evaluated into a run of n new
    # temporaries, in order; the first of them
    p = get_tmps(n)
    for i in range(n):
        b = do(items[first + i], p + i)
        if b != p + i:
            code(MOVE, p + i, b)
            free_tmp(b)
    return p


def get_tmp():
    # a new temporary: the lowest free register
    global low, mreg
    p = low
    while p < mreg and kinds[p] != FREE:
        p = p + 1
    if p == mreg:
        if p > 254:
            no_registers()
        kinds.append(TEMP)
        mreg = p + 1
    else:
        kinds[p] = TEMP
    low = p + 1
    return p


def is_tmp(r):
    if r is None:
        return 0
    k = kinds[r]
    if k == FREE:
        untranslatable()
    return k == TEMP


def un_tmp(r):
    # hold temporary r: free_tmp leaves it alone until free_reg
    is_tmp(r)
    kinds[r] = HELD


def re_tmp(r):
    # undoes un_tmp: r is an ordinary temporary again
    kinds[r] = TEMP


def free_tmp(r):
    # releases r if it is a temporary; returns r
    global low
    if r is not None:
        k = kinds[r]
        if k == TEMP:
            kinds[r] = FREE
            if r < low:
                low = r
        elif k == FREE:
            untranslatable()
    return r


def free_reg(r):
    # frees r whatever holds it: a held temporary once its last use is
    # emitted, a function's register once the function is bound
    global low
    is_tmp(r)
    kinds[r] = FREE
    if r < low:
        low = r


def get_reg(name):
    # the register of a variable, bound to the lowest free one on first use
    # and kept until the scope ends
    if name not in n2r:
        n2r[name] = named_reg()
    return n2r[name]


def named_reg():
    # the lowest free register, bound until free_reg frees it
    r = alloc(1)
    if r < 0:
        no_registers()
    bind(r, NAMED)
    return r


def do(t, r=None):
    # translates node t, into r when the value is new and r is given, and
    # returns the register of its value (None for a statement); a failure
    # is reported once, at the innermost node being translated
    global failed
    try:
        if t[2] != lineno:
            setpos(t)
        if t[0] == "symbol":
            return smap[t[1]](t, r)
        return tmap[t[0]](t, r)
    except:
        if failed:
            raise
        failed = 1
        tokenize.u_error(reason, source, [t[2], t[3]])


def stmts(b):
    # the statements of a body, after the POS its node gives: compound
    # statements translate their bodies in their own frame, which keeps
    # each nested block to two frames
    if b[0] == "statements":
        if b[2] != lineno:
            setpos(b)
        return b[4]
    return [b]


def do_reg(t, r=None):
    return t[1]


def do_name(t, r=None):
    v = t[1]
    if v in local:
        return n2r[v]
    if v not in gread:
        gread[v] = 1
    if r is None:
        r = get_tmp()
    n = _do_string(v)
    code(GGET, r, n)
    free_tmp(n)
    return r


def do_local(t):
    # only a plain name can be bound; anything else would name a bogus local
    if t[0] != "name":
        fail(t)
    if t[1] in gread:
        refuse("UnboundLocalError", t)
    local[t[1]] = 1
    return get_reg(t[1])


AUGMENTED = ["+=", "-=", "*=", "/=", "|=", "&=", "^="]
INFIX = {"<": LT, "<=": LE, "==": EQ, "!=": NE, "is": EQ, "isnot": CMP,
         "+": ADD, "-": SUB, "*": MUL, "/": DIV, "**": POW, "%": MOD,
         "<<": LSH, ">>": RSH, "&": BITAND, "|": BITOR, "^": BITXOR}
# operators whose right operand is evaluated first, into the result
SWAPPED = {">": LT, ">=": LE, "in": HAS, "notin": HAS}
AND = -1
OR = -2
CALLED = -3
SWAP = -4


def link(t):
    # how do_chain takes node t: its operator, AND, OR, CALLED, SWAP, or 0
    # when t is no link of a chain
    if t[0] == "symbol":
        if t[1] in INFIX:
            return INFIX[t[1]]
        if t[1] in SWAPPED:
            return SWAP
        if t[1] == "and":
            return AND
        if t[1] == "or":
            return OR
        return 0
    if t[0] == "get":
        return GET
    if t[0] == "call":
        return CALLED
    return 0


def do_chain(t, r=None):
    # Operators, item reads, "and", "or" and calls: their first item (the
    # left operand, the callee) is often a node of the same kinds, as in
    # a + b + c, a.b.c, f(x)(y), a and b or c, a > b > c. That chain of first
    # items is walked with a loop, not by recursion, so chains of any length
    # translate; each link's code is what its own translation would be, and
    # a failure is reported at the link being translated.
    global failed
    # the links from t down: node, kind, register, first value
    chain = []
    cur = t
    k = link(t)
    try:
        while 1:
            if r is None:
                r = get_tmp()
            # a > b is b < a: the right operand comes first, into r
            first = None
            if k == SWAP:
                first = do(cur[4][1], r)
            chain.append(cur)
            chain.append(k)
            chain.append(r)
            chain.append(first)
            # an operand is evaluated into r; a callee, and the left operand
            # of a swapped operator, into a new temporary
            if k == CALLED or k == SWAP:
                r = None
            n = cur[4][0]
            k = link(n)
            if k == 0:
                break
            if n[2] != lineno:
                setpos(n)
            cur = n
        b = do(n, r)
        j = len(chain) - 4
        while j >= 0:
            cur = chain[j]
            k = chain[j + 1]
            r = chain[j + 2]
            if k == SWAP:
                first = chain[j + 3]
                code(SWAPPED[cur[1]], r, first, b)
                if first != r:
                    free_tmp(first)
                free_tmp(b)
                if cur[1] == "notin":
                    z = free_tmp(_do_number("0"))
                    code(EQ, r, r, z)
            elif k > 0:
                c = do(cur[4][1])
                code(k, r, b, c)
                if b != r:
                    free_tmp(b)
                free_tmp(c)
            elif k == CALLED:
                # the argument list into r: positional arguments, the items
                # of a * argument, then one dictionary of the keyword and **
                # arguments, which is evaluated first. The loop of a call is
                # here, not in a helper, to keep nested calls to two frames.
                f = b
                plain, named, star, stars = p_filter(cur[4], 1)
                e = None
                if len(named) > 0 or stars is not None:
                    # held while reg nodes name it, released once passed
                    e = do(["dict", "{}", cur[2], cur[3], []])
                    un_tmp(e)
                    for a in named:
                        n = a[4][0]
                        if n[0] != "name":
                            fail(n)
                        n[0] = "string"
                        x = do(n)
                        v = do(a[4][1])
                        code(SET, e, x, v)
                        free_tmp(x)
                        free_tmp(v)
                    if stars is not None:
                        m = ["call", "$", cur[2], cur[3], [["name", "merge", cur[2], cur[3], None],
                                                           ["reg", e, cur[2], cur[3], None],
                                                           stars[4][0]]]
                        free_tmp(do(m))
                n = len(plain)
                more = None
                if alloc(n) < 0:
                    # too many for one run: a list of them, whose items are
                    # added to the argument list PARAMS makes empty
                    more = get_tmp()
                    pieces(LIST, plain, more)
                    n = 0
                p = do_run(plain, 0, n)
                # PARAMS refills the one argument list of this depth, so a
                # call made by the star operand must be over before it runs
                if star is not None:
                    v = do(star[4][0])
                if n > 0:
                    code(PARAMS, r, p, n)
                else:
                    code(PARAMS, r, 0, 0)
                for i in range(n):
                    free_tmp(p + i)
                if more is not None:
                    extend(r, more)
                if star is not None:
                    extend(r, v)
                if e is not None:
                    x = _do_none()
                    code(SET, r, x, e)
                    free_tmp(x)
                    free_reg(e)
                code(CALL, r, f, r)
                free_tmp(f)
            else:
                # the value is that of the operand that decided it
                if b != r:
                    code(MOVE, r, b)
                    free_tmp(b)
                if k == AND:
                    code(IF, r)
                else:
                    code(IFN, r)
                done = new_label()
                jump_to(JUMP, done)
                b = do(cur[4][1], r)
                if b != r:
                    code(MOVE, r, b)
                    free_tmp(b)
                place(done)
            b = r
            j = j - 4
        return r
    except:
        if failed:
            raise
        failed = 1
        tokenize.u_error(reason, source, [cur[2], cur[3]])


def extend(r, v):
    # the items of list v appended to list r, and v released
    k = _do_string("*")
    code(SET, r, k, v)
    free_tmp(k)
    free_tmp(v)


def pieces(op, items, r):
    # A list (op LIST) or dictionary (DICT) display too large for one run
    # of registers, built into r from an empty one: a list takes its items
    # PIECE at a time, a dictionary its entries one by one.
    code(op, r, 0, 0)
    i = 0
    n = len(items)
    while i < n:
        if op == DICT:
            k = do(items[i])
            if i + 1 < n:
                v = do(items[i + 1])
                code(SET, r, k, v)
                free_tmp(v)
            free_tmp(k)
            i = i + 2
        else:
            m = min(PIECE, n - i)
            p = do_run(items, i, m)
            q = get_tmp()
            code(LIST, q, p, m)
            for j in range(m):
                free_tmp(p + j)
            extend(r, q)
            i = i + m


def do_list(t, r=None):
    # list, tuple, slice and dictionary displays: the items in a run of
    # temporaries, then one LIST or DICT
    if r is None:
        r = get_tmp()
    items = t[4]
    op = LIST
    if t[0] == "dict":
        op = DICT
    n = len(items)
    p = alloc(n)
    if p < 0:
        pieces(op, items, r)
        return r
    p = do_run(items, 0, n)
    if n > 0:
        code(op, r, p, n)
    else:
        code(op, r, 0, 0)
    for i in range(n):
        free_tmp(p + i)
    return r


def do_not(t, r=None):
    if r is None:
        r = get_tmp()
    b = do(t[4][0])
    code(NOT, r, b)
    if b != r:
        free_tmp(b)
    return r


def do_augmented(t, r=None):
    # x += y is x = x + y: the target is evaluated twice
    t[1] = t[1][:-1]
    return do_assign(["symbol", "=", t[2], t[3], [t[4][0], t]])


def do_assign(t, r=None):
    # "=": the result is the register holding the assigned value afterwards
    # for a local or an item target, None for a global or a tuple target
    k = t[4][0]
    v = t[4][1]
    if k[0] == "name":
        if (top and k[1] not in local) or k[1] in gdecl:
            n = _do_string(k[1])
            c = do(v)
            code(GSET, n, c)
            free_tmp(n)
            free_tmp(c)
            return None
        # the variable's register comes first, but until the value is
        # computed the name is not yet a local: a read of it in the value is
        # a global one, which makes the binding an UnboundLocalError
        get_reg(k[1])
        b = do(v)
        a = do_local(k)
        code(MOVE, a, b)
        free_tmp(b)
        return a
    if k[0] == "tuple" or k[0] == "list":
        assign_items(t, k[4], v)
        return None
    # an item or attribute; a call or a literal is no place to store into
    if k[0] != "get":
        fail(k)
    o = do(k[4][0])
    b = do(v)
    n = do(k[4][1])
    code(SET, o, n, b)
    free_tmp(o)
    free_tmp(n)
    return b


def assign_items(t, targets, v):
    # the targets of a tuple or list assignment t, from the items of v
    if v[0] == "tuple" or v[0] == "list":
        # every value is computed before the first target is stored
        regs = []
        for i in range(len(targets)):
            n = get_tmp()
            b = do(v[4][i])
            code(MOVE, n, b)
            free_tmp(b)
            regs.append(n)
        for i in range(len(targets)):
            item = ["reg", regs[i], v[2], v[3], None]
            free_tmp(do_assign(["symbol", "=", t[2], t[3], [targets[i], item]]))
        return
    b = do(v)
    held = is_tmp(b)
    if held:
        un_tmp(b)
    for i in range(len(targets)):
        slot = [["reg", b, v[2], v[3], None], ["number", str(i), v[2], v[3], None]]
        item = ["get", ".", v[2], v[3], slot]
        free_tmp(do_assign(["symbol", "=", t[2], t[3], [targets[i], item]]))
    if held:
        free_reg(b)


def do_comp(t, r=None):
    # the list is held while the loop appends to it, then handed to the
    # caller as an ordinary temporary that its consumer releases
    c = get_tmp()
    un_tmp(c)
    code(LIST, c, 0, 0)
    slot = ["get", ".", t[2], t[3], [["reg", c, t[2], t[3], None],
                                     ["symbol", "None", t[2], t[3], None]]]
    body = ["symbol", "=", t[2], t[3], [slot, t[4][0]]]
    do(["for", "for", t[2], t[3], [t[4][1], t[4][2], body]])
    re_tmp(c)
    return c


def p_filter(items, first):
    # the items from index first on: plain ones, "=" ones, the last * one
    # and the last ** one
    plain = []
    named = []
    star = None
    stars = None
    for i in range(first, len(items)):
        a = items[i]
        if a[0] == "symbol" and a[1] == "=":
            named.append(a)
        elif a[0] == "args":
            star = a
        elif a[0] == "nargs":
            stars = a
        else:
            plain.append(a)
    return [plain, named, star, stars]


def do_def(t, r=None, kls=None):
    # a function, or with kls a method stored into the class dictionary kls
    name = t[4][0]
    if name[0] != "name":
        fail(name)
    done = new_label()
    # the DEF and the register it fills belong to the enclosing scope
    rf = named_reg()
    jump_to(DEF, done, rf)
    begin()
    setpos(t)
    p = do_local(["name", "__params", t[2], t[3], None])
    do_info(name[1])
    plain, named, star, stars = p_filter(t[4][1][4], 0)
    for a in plain:
        v = do_local(a)
        n = _do_none()
        code(GET, v, p, n)
        free_tmp(n)
    for a in named:
        v = do_local(a[4][0])
        b = do(a[4][1], v)
        if b != v:
            code(MOVE, v, b)
            free_tmp(b)
        n = _do_none()
        code(IGET, v, p, n)
        free_tmp(n)
    if star is not None:
        v = do_local(star[4][0])
        n = _do_string("*")
        code(GET, v, p, n)
        free_tmp(n)
    if stars is not None:
        v = do_local(stars[4][0])
        code(DICT, v, 0, 0)
        n = _do_none()
        code(IGET, v, p, n)
        free_tmp(n)
    for s in stmts(t[4][2]):
        free_tmp(do(s))
    end()
    place(done)
    if kls is None:
        if top:
            gdecl[name[1]] = 1
        free_tmp(do_assign(["symbol", "=", t[2], t[3], [name, ["reg", rf, t[2], t[3], None]]]))
    else:
        n = _do_string(name[1])
        code(SET, kls, n, rf)
        free_tmp(n)
    # bound now: the register is free for the next definition
    free_reg(rf)


def do_class(t, r=None):
    head = t[4][0]
    if head[0] == "name":
        name = head[1]
        base = ["name", "object", head[2], head[3], None]
    else:
        if head[4][0][0] != "name":
            fail(head[4][0])
        name = head[4][0][1]
        base = head[4][1]
    kls = do(["dict", "{}", t[2], t[3], []])
    un_tmp(kls)
    n = _do_string(name)
    code(GSET, n, kls)
    free_tmp(n)
    m = ["call", "$", t[2], t[3], [["name", "setmeta", t[2], t[3], None],
                                   ["reg", kls, t[2], t[3], None], base]]
    free_tmp(do(m))
    for s in t[4][1][4]:
        if s[0] == "def":
            do_def(s, None, kls)
        elif s[0] == "symbol" and s[1] == "=":
            do_classvar(s, kls)
    free_reg(kls)


def do_classvar(t, kls):
    if t[4][0][0] != "name":
        fail(t[4][0])
    n = _do_string(t[4][0][1])
    v = do(t[4][1])
    code(SET, kls, n, v)
    free_tmp(n)
    free_tmp(v)


def new_loop():
    # [continue label, break label, scope, handlers armed at the loop]
    loop = [new_label(), new_label(), scope, len(handlers)]
    tstack.append(loop)
    return loop


def do_while(t, r=None):
    loop = new_loop()
    place(loop[0])
    c = do(t[4][0])
    code(IF, c)
    free_tmp(c)
    jump_to(JUMP, loop[1])
    for s in stmts(t[4][1]):
        free_tmp(do(s))
    jump_to(JUMP, loop[0])
    place(loop[1])
    tstack.pop()


def do_for(t, r=None):
    # as in an assignment, the iterable does not see the loop variable
    get_reg(t[4][0][1])
    s = do(t[4][1])
    v = do_local(t[4][0])
    n = _do_number("0")
    loop = new_loop()
    place(loop[0])
    code(ITER, v, s, n)
    jump_to(JUMP, loop[1])
    for x in stmts(t[4][2]):
        free_tmp(do(x))
    jump_to(JUMP, loop[0])
    place(loop[1])
    tstack.pop()
    free_tmp(s)
    free_tmp(n)


def leave_loop(role):
    # a loop of an enclosing function has no label in this scope
    loop = tstack[len(tstack) - 1]
    if loop[2] != scope:
        untranslatable()
    if len(handlers) > loop[3]:
        arm(loop[3])
    jump_to(JUMP, loop[role])


def do_break(t, r=None):
    leave_loop(1)


def do_continue(t, r=None):
    leave_loop(0)


def do_if(t, r=None):
    done = new_label()
    branch = new_label()
    for b in t[4]:
        place(branch)
        branch = new_label()
        if b[0] == "elif":
            c = do(b[4][0])
            code(IF, c)
            free_tmp(c)
            jump_to(JUMP, branch)
            body = b[4][1]
        else:
            body = b[4][0]
        for s in stmts(body):
            free_tmp(do(s))
        jump_to(JUMP, done)
    place(branch)
    place(done)


def arm(depth):
    # the frame has one handler: leaving a try body (or a loop inside one)
    # must restore the handler of the enclosing try, not just disarm
    if depth == 0:
        code(SETJMP)
    else:
        jump_to(SETJMP, handlers[depth - 1])


def do_try(t, r=None):
    caught = new_label()
    done = new_label()
    jump_to(SETJMP, caught)
    handlers.append(caught)
    for s in stmts(t[4][0]):
        free_tmp(do(s))
    handlers.pop()
    arm(len(handlers))
    jump_to(JUMP, done)
    place(caught)
    clause = t[4][1]
    # taking the handler disarmed it; the enclosing try still protects
    if len(handlers) > 0:
        arm(len(handlers))
    for s in stmts(clause[4][1]):
        free_tmp(do(s))
    place(done)


def do_return(t, r=None):
    if t[4]:
        v = do(t[4][0])
    else:
        v = _do_none()
    code(RETURN, v)
    free_tmp(v)


def do_raise(t, r=None):
    if t[4]:
        v = do(t[4][0])
    else:
        v = _do_none()
    code(RAISE, v)
    free_tmp(v)


def do_statements(t, r=None):
    for s in t[4]:
        free_tmp(do(s))


def do_module(t, r=None):
    do_info()
    for s in stmts(t[4][0]):
        free_tmp(do(s))


def do_pass(t, r=None):
    code(PASS)


def do_import(t, r=None):
    for n in t[4]:
        if n[0] != "name":
            fail(n)
        n[0] = "string"
        v = do(["call", "$", n[2], n[3], [["name", "import", n[2], n[3], None], n]])
        n[0] = "name"
        free_tmp(do_assign(["symbol", "=", n[2], n[3], [n, ["reg", v, n[2], n[3], None]]]))


def do_from(t, r=None):
    m = t[4][0]
    x = t[4][1]
    if m[0] != "name":
        fail(m)
    m[0] = "string"
    v = do(["call", "$", t[2], t[3], [["name", "import", t[2], t[3], None], m]])
    if x[1] == "*":
        import_all(t, v)
        return None
    if x[0] != "name":
        fail(x)
    x[0] = "string"
    # reading the item through the reg node releases v
    dest = ["get", ".", t[2], t[3], [["name", "__dict__", t[2], t[3], None], x]]
    item = ["get", ".", t[2], t[3], [["reg", v, t[2], t[3], None], x]]
    free_tmp(do_assign(["symbol", "=", t[2], t[3], [dest, item]]))


def import_all(t, v):
    # copy every global of module v into the importer's dictionary except
    # the module's own "__name__", "__code__" and "__dict__"
    g = do(["name", "__dict__", t[2], t[3], None])
    own = [["string", "__name__", t[2], t[3], None], ["string", "__code__", t[2], t[3], None],
           ["string", "__dict__", t[2], t[3], None]]
    skip = do(["list", "[]", t[2], t[3], own])
    n = _do_number("0")
    k = get_tmp()
    x = get_tmp()
    loop = new_label()
    done = new_label()
    place(loop)
    code(ITER, k, v, n)
    jump_to(JUMP, done)
    code(HAS, x, skip, k)
    code(IFN, x)
    jump_to(JUMP, loop)
    code(GET, x, v, k)
    code(SET, g, k, x)
    jump_to(JUMP, loop)
    place(done)
    for y in [v, g, skip, n, k, x]:
        free_tmp(y)


def do_globals(t, r=None):
    for n in t[4]:
        gdecl[n[1]] = 1


def do_del(t, r=None):
    for x in t[4]:
        if x[0] != "get":
            fail(x)
        o = do(x[4][0])
        k = do(x[4][1])
        code(DEL, o, k)
        free_tmp(o)
        free_tmp(k)


# translators by node kind, and for symbol nodes by operator
tmap = {"list": do_list, "tuple": do_list, "slice": do_list, "dict": do_list,
        "comp": do_comp, "name": do_name, "number": do_number, "string": do_string,
        "get": do_chain, "call": do_chain, "reg": do_reg, "module": do_module,
        "statements": do_statements, "def": do_def, "return": do_return,
        "while": do_while, "if": do_if, "break": do_break, "pass": do_pass,
        "continue": do_continue, "for": do_for, "class": do_class, "raise": do_raise,
        "try": do_try, "import": do_import, "globals": do_globals, "del": do_del,
        "from": do_from}
smap = {"None": do_constant, "True": do_constant, "False": do_constant,
        "and": do_chain, "or": do_chain, "not": do_not, "=": do_assign}
for _v in INFIX:
    smap[_v] = do_chain
for _v in SWAPPED:
    smap[_v] = do_chain
for _v in AUGMENTED:
    smap[_v] = do_augmented
