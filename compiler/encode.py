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
#
# Names. Every name the module body binds is a global, as Python's. In a
# function a name is local once the function binds it (and refused when it
# was read as a global before that), global when declared so; a name a
# nested function reads from an enclosing function would need a closure
# and is refused. A comprehension's variables are registers of their own,
# seen only inside it; a class body's assignments are entries of the class,
# which the rest of the body reads back.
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
CAUGHT = 49
MATCH = 50
ARITY = 51

FREE, TEMP, HELD, NAMED = 0, 1, 2, 3
PIECE = 32  # items a display or call too large for one run takes at a time
PADS = ["\0\0\0\0", "\0\0\0", "\0\0", "\0"]
CHR = tokenize.CHARACTERS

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
reason = None   # what the innermost translator reports on failure
scopes = None   # the saved state of the enclosing scopes
nscopes = 0
tstack = None   # loops being translated, innermost last (any scope)
klass = None    # the class body being translated: [register, scope, names
                # it has assigned so far, its name]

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
finals = None   # the finally blocks around the code being translated:
                # [block, handlers outside it, loops outside it]
fun_name = None  # the function's name, for messages
fnode = None    # its def or lambda node
bound = None    # the names it binds anywhere, found when a nested function
                # asks
cvars = None    # the variables of the comprehensions being translated:
                # name -> register
clive = None    # the registers of those variables, the hidden ones too
holds = None    # temporaries held by held(): register -> holds not yet undone


def encode(fname, s, tree):
    global source, file_name, lines, nopos, out, extra, fixups, labels, nlabels
    global numbers, failed, reason, scopes, nscopes, tstack, klass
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
    reason = None
    scopes = []
    nscopes = 0
    tstack = []
    klass = None
    try:
        begin(1, None, None)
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
    global source, lines, out, fixups, labels, numbers, scopes, tstack, klass
    global kinds, n2r, local, gdecl, gread, handlers, finals, fnode, bound, cvars, clive
    global holds
    source = None
    lines = None
    out = None
    fixups = None
    labels = None
    numbers = None
    scopes = None
    tstack = None
    klass = None
    kinds = None
    n2r = None
    local = None
    gdecl = None
    gread = None
    handlers = None
    finals = None
    fnode = None
    bound = None
    cvars = None
    clive = None
    holds = None


def begin(g, name, node):
    # a new scope: the module body (g = 1), or the function of def or
    # lambda node named name
    global scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread
    global handlers, finals, nscopes, fun_name, fnode, bound, cvars, clive, holds
    scopes.append([scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread,
                   handlers, fun_name, fnode, bound, cvars, clive, holds, finals])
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
    finals = []
    fun_name = name
    fnode = node
    bound = None
    cvars = {}
    clive = {}
    holds = {}


def end():
    global scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread
    global handlers, finals, fun_name, fnode, bound, cvars, clive, holds
    out[regs_at] = CHR[REGS] + CHR[mreg] + CHR[0] + CHR[0]
    code(EOF)
    # every temporary is released by the end of its scope
    if TEMP in kinds:
        print("Warning:\nencode.py contains a register leak\n")
    (scope, top, lineno, regs_at, kinds, low, mreg, n2r, local, gdecl, gread,
     handlers, fun_name, fnode, bound, cvars, clive, holds, finals) = scopes.pop()


def refuse(ctx, t):
    # a compile error raised here is final: enclosing translators pass it on
    global failed
    failed = 1
    tokenize.u_error(ctx, source, [t[2], t[3]])


def untranslatable(why):
    # raised where a node cannot be translated for a reason that belongs to
    # no node of its own (a limit); the innermost do reports it at its node
    global reason
    reason = why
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
        untranslatable("string too long")
    if r is None:
        r = get_tmp()
    out.append(CHR[STRING] + CHR[r] + CHR[n >> 8] + CHR[n & 255])
    out.append(text + PADS[n & 3])
    extra = extra + (n >> 2)
    return r


def _do_number(text, r=None):
    if r is None:
        r = get_tmp()
    if text not in numbers:
        v = number_value(text)
        if istype(v, "string"):
            untranslatable(v)
        numbers[text] = fpack(v)
    code(NUMBER, r, 0, 0)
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
        # a line marker holds at most 255 words: a longer line is shown
        # shortened in tracebacks
        text = text[:1016] + "..."
        n = 1019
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
    untranslatable("too many registers")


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
        untranslatable(INTERNAL)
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
            untranslatable(INTERNAL)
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


def number_value(text):
    # The double that Python's float() gives for the value of a number
    # literal (checked by the tokenizer, and with a "-" before it when the
    # parser folded a negation into it), or the text of the error when
    # there is none.
    neg = text[0] == "-"
    if neg:
        text = text[1:]
    # most literals are a few decimal digits, which number() reads exactly
    if (len(text) < 16 and "_" not in text and "." not in text and "e" not in text and
            "E" not in text and (len(text) == 1 or text[1] not in tokenize.RADIX)):
        v = number(text)
        if neg and v != 0:
            return v * -1
        return v
    return literal_value(text, neg)


def literal_value(text, neg):
    # number_value of any other literal, its sign taken off
    text = text.replace("_", "")
    if len(text) > 1 and text[0] == "0" and text[1] in tokenize.RADIX:
        v = radix_value(text[2:], tokenize.RADIX[text[1]])
        whole = 1
    else:
        whole = "." not in text and "e" not in text and "E" not in text
        v = decimal_value(text)
    if istype(v, "string"):
        return v
    if whole and v > 1.7976931348623157e308:
        return "integer literal too large for a double"
    # the integer 0 has no sign
    if neg and not (whole and v == 0):
        v = v * -1
    return v


def radix_value(digits, r):
    # the nearest double, halves to even, as the integer's conversion gives
    v = 0
    if len(digits) * r[3] <= 53:
        for c in digits:
            v = v * r[0] + tokenize.digit(c)
        return v
    # the bits, from the first 1 on
    bits = []
    for c in digits:
        d = tokenize.digit(c)
        k = r[3] - 1
        while k >= 0:
            bits.append(str((d >> k) & 1))
            k = k - 1
    bits = "".join(bits)
    i = bits.index("1")
    bits = bits[i:]
    n = len(bits)
    if n > 1024:
        return "integer literal too large for a double"
    for c in bits[:53]:
        v = v * 2 + tokenize.digit(c)
    if n <= 53:
        return v
    if bits[53] == "1" and ("1" in bits[54:] or v % 2 == 1):
        v = v + 1
    return v * 2 ** (n - 53)


def decimal_value(text):
    # The nearest double, read by the builtin float from a text of at most
    # 31 bytes: the significant digits and an exponent. Past 25 digits the
    # literal lies between two such texts; where they round alike, so does
    # the literal, and otherwise it lies so near halfway between the two
    # doubles that only exact arithmetic can tell.
    e = 0
    k = len(text)
    if "e" in text or "E" in text:
        k = text.replace("E", "e").index("e")
        e = exponent(text[k + 1:])
    m = text[:k]
    frac = ""
    if "." in m:
        p = m.index(".")
        frac = m[p + 1:]
        m = m[:p]
    d = m + frac
    e = e - len(frac)
    i = 0
    while i < len(d) and d[i] == "0":
        i = i + 1
    d = d[i:]
    j = len(d)
    while j > 0 and d[j - 1] == "0":
        j = j - 1
    e = e + len(d) - j
    d = d[:j]
    if d == "":
        return 0.0
    if e + len(d) > 400:
        return number("1.e999")
    if e + len(d) < -400:
        return 0.0
    if len(d) <= 25:
        return number(d + ".e" + str(e))
    k = e + len(d) - 25
    top = d[:25]
    lo = number(top + ".e" + str(k))
    # the next 25-digit text above top: its last digits that are not 9 raised
    i = 24
    while i >= 0 and top[i] == "9":
        i = i - 1
    if i < 0:
        hi = number("1.e" + str(k + 25))
    else:
        hi = number(top[:i] + tokenize.DIGITS[tokenize.digit(top[i]) + 1] + "0" * (24 - i) + ".e" +
                    str(k))
    if lo == hi:
        return lo
    return halfway(d, e, lo, hi)


def halfway(d, e, lo, hi):
    # The double nearest to d * 10 ** e, which lies between the adjacent
    # doubles lo and hi: the two compared exactly, as decimal digits, with
    # the midpoint (2m + 1) * 2 ** (g - 1), where lo is m units of
    # 2 ** g = hi - lo; a tie goes to the even one.
    u = hi - lo
    m = str(int(lo / u))
    g = 0
    while u < 1:
        u = u * 2
        g = g - 1
    while u > 1:
        u = u / 2
        g = g + 1
    k = times_power_of_2(m, 1)
    k = k[:len(k) - 1] + tokenize.DIGITS[tokenize.digit(k[len(k) - 1]) + 1]
    a = d
    if e >= 0:
        a = a + "0" * e
    else:
        k = k + "0" * (-e)
    if g - 1 >= 0:
        k = times_power_of_2(k, g - 1)
    else:
        a = times_power_of_2(a, 1 - g)
    if len(a) != len(k):
        c = len(a) - len(k)
    elif a == k:
        c = 0
    elif a < k:
        c = -1
    else:
        c = 1
    if c < 0 or (c == 0 and tokenize.digit(m[len(m) - 1]) % 2 == 0):
        return lo
    return hi


def times_power_of_2(s, n):
    # the decimal digits s (no leading zero) times 2 ** n, in pieces of
    # seven digits, least significant first, that stay exact in doubles
    pieces = []
    i = len(s)
    while i > 0:
        v = 0
        for c in s[max(0, i - 7):i]:
            v = v * 10 + tokenize.digit(c)
        pieces.append(v)
        i = i - 7
    while n > 0:
        step = min(n, 20)
        f = 2 ** step
        carry = 0
        for j in range(len(pieces)):
            v = pieces[j] * f + carry
            carry = int(v / 10000000)
            pieces[j] = v - carry * 10000000
        while carry > 0:
            pieces.append(carry % 10000000)
            carry = int(carry / 10000000)
        n = n - step
    out = str(pieces[len(pieces) - 1])
    j = len(pieces) - 2
    while j >= 0:
        t = str(pieces[j])
        out = out + "0" * (7 - len(t)) + t
        j = j - 1
    return out


def exponent(text):
    # a decimal exponent; beyond a few thousand every literal is 0 or inf
    sign = 1
    if text[0] == "-" or text[0] == "+":
        if text[0] == "-":
            sign = -1
        text = text[1:]
    v = 0
    for c in text:
        if v < 100000:
            v = v * 10 + tokenize.digit(c)
    return sign * v


INTERNAL = ("internal compiler error: the code generator failed here (out of memory, or a fault "
            "in velkor)")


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
        why = reason
        if why is None:
            why = INTERNAL
        tokenize.u_error(why, source, [t[2], t[3]])


def stmts(b):
    # the statements of a body, after the POS its node gives: compound
    # statements translate their bodies through body(), which keeps each
    # nested block to three frames
    if b[0] == "statements":
        if b[2] != lineno:
            setpos(b)
        return b[4]
    return [b]


def body(b):
    for s in stmts(b):
        free_tmp(do(s))


def node(kind, val, t, items):
    # a node the translators make up, at the position of node t
    return [kind, val, t[2], t[3], items]


def reg(r, t):
    return ["reg", r, t[2], t[3], None]


def assign(target, value, t):
    # target = value, an "=" node at t
    free_tmp(do_assign(["symbol", "=", t[2], t[3], [target, value]]))


def do_reg(t, r=None):
    return t[1]


def do_name(t, r=None):
    v = t[1]
    if v in cvars:
        return cvars[v]
    if v in local:
        return n2r[v]
    if klass is not None and klass[1] == scope and v in klass[2]:
        # a name the class body has assigned: read back from the class
        return do_chain(node("get", ".", t, [reg(klass[0], t), node("string", v, t, None)]), r)
    if v not in gread:
        if not top and v not in gdecl:
            enclosing(t)
        gread[v] = 1
    if r is None:
        r = get_tmp()
    n = _do_string(v)
    code(GGET, r, n)
    free_tmp(n)
    return r


def enclosing(t):
    # a function reading name t that it does not bind: refused when an
    # enclosing function or comprehension binds it, which needs a closure
    name = t[1]
    j = len(scopes) - 1
    while j > 0:
        s = scopes[j]
        if name in s[15]:
            refuse(fun_name + " reads " + name + ", a variable of a comprehension around it; "
                   "closures are not supported yet", t)
        if s[1]:
            return
        if s[14] is None:
            s[14] = bound_names(s[13])
        if name in s[14]:
            refuse(fun_name + " reads " + name + ", a local of the enclosing function " + s[12] +
                   "; closures are not supported yet: pass " + name + " as an argument", t)
        j = j - 1


def bound_names(f):
    # the names def or lambda node f binds in its own scope: its parameters
    # and every name its statements assign, define or import, less the
    # names it declares global
    names = {}
    glob = {}
    params = f[4][0]
    if f[0] == "def":
        params = f[4][1]
    for p in params[4]:
        if p[0] == "name":
            names[p[1]] = 1
        else:
            names[p[4][0][1]] = 1
    if f[0] == "lambda":
        return names
    todo = [f[4][2]]
    while len(todo) > 0:
        s = todo.pop()
        k = s[0]
        if k == "statements":
            for x in s[4]:
                todo.append(x)
        elif k == "symbol" and (s[1] == "=" or s[1] in AUGMENTED):
            for x in s[4][:len(s[4]) - 1]:
                target_names(x, names)
        elif k == "for":
            target_names(s[4][0], names)
            for x in s[4][2:]:
                todo.append(x)
        elif k == "while":
            for x in s[4][1:]:
                todo.append(x)
        elif k == "if":
            for x in s[4]:
                todo.append(x[4][len(x[4]) - 1])
        elif k == "try":
            todo.append(s[4][0])
            for x in s[4][1:]:
                if len(x[4]) == 3:
                    names[x[4][2][1]] = 1
                if x[0] == "except":
                    todo.append(x[4][1])
                else:
                    todo.append(x[4][0])
        elif k == "def" or k == "class":
            target_names(s[4][0], names)
        elif k == "decorated":
            target_names(s[4][len(s[4]) - 1][4][0], names)
        elif k == "import":
            for x in s[4]:
                target_names(x, names)
        elif k == "from":
            for x in s[4][1:]:
                target_names(x, names)
        elif k == "del":
            for x in s[4]:
                target_names(x, names)
        elif k == "globals":
            for x in s[4]:
                glob[x[1]] = 1
    for x in glob:
        if x in names:
            del names[x]
    return names


def target_names(t, names):
    # the names a target binds: a name, those of a tuple or list, the name
    # an import binds, the name of a class statement's head
    k = t[0]
    if k == "name":
        names[t[1]] = 1
    elif k == "tuple" or k == "list":
        for x in t[4]:
            target_names(x, names)
    elif k == "as":
        names[t[4][1][1]] = 1
    elif k == "call":
        target_names(t[4][0], names)


def do_local(t):
    # the register of local variable t, bound now if it was not yet
    if t[1] in gread:
        refuse("UnboundLocalError: " + t[1] + " is read above this line, where it becomes a "
               "local variable of " + fun_name, t)
    local[t[1]] = 1
    return get_reg(t[1])


def is_global(v):
    # whether an assignment to name v stores the global
    return (top and v not in cvars) or v in gdecl


AUGMENTED = {"+=": "+", "-=": "-", "*=": "*", "/=": "/", "%=": "%", "**=": "**", "&=": "&",
             "|=": "|", "^=": "^", "<<=": "<<", ">>=": ">>"}
INFIX = {"<": LT, "<=": LE, "==": EQ, "!=": NE, "is": EQ, "isnot": NE,
         "+": ADD, "-": SUB, "*": MUL, "/": DIV, "**": POW, "%": MOD,
         "<<": LSH, ">>": RSH, "&": BITAND, "|": BITOR, "^": BITXOR}
# operators that take their operands the other way round: a > b is b < a
SWAPPED = {">": LT, ">=": LE, "in": HAS, "notin": HAS}
AND = -1
OR = -2
CALLED = -3
SWAP = -4
LATE = -5
CONSTANT = {"None": 1, "True": 1, "False": 1}
LOGIC = {"and": 1, "or": 1, "not": 1, "~": 1}


def inert(t):
    # whether evaluating t has no effect and no other evaluation affects it:
    # constants and variables of this scope, and operators over them (taken
    # to raise no error)
    todo = [t]
    while len(todo) > 0:
        x = todo.pop()
        k = x[0]
        if k == "symbol":
            if x[1] not in CONSTANT:
                if x[1] not in INFIX and x[1] not in SWAPPED and x[1] not in LOGIC:
                    return 0
                for y in x[4]:
                    todo.append(y)
        elif k == "name":
            if x[1] not in local and x[1] not in cvars:
                return 0
        elif k != "number" and k != "string" and k != "reg":
            return 0
    return 1


def calls(t):
    # whether evaluating t may run code: it holds a call (an operator, item
    # or attribute read is taken to leave the values it reads as they are)
    todo = [t]
    while len(todo) > 0:
        x = todo.pop()
        if x[0] == "call":
            return 1
        if x[4] is not None and x[0] != "lambda":
            for y in x[4]:
                todo.append(y)
    return 0


def commute(a, b):
    # whether a and b may be evaluated in either order
    return inert(a) or inert(b) or not (calls(a) or calls(b))


def link(t):
    # how do_chain takes node t: its operator, AND, OR, CALLED, SWAP (a
    # swapped comparison whose right operand is evaluated first), LATE (one
    # evaluated left to right), or 0 when t is no link of a chain
    if t[0] == "symbol":
        if t[1] in INFIX:
            return INFIX[t[1]]
        if t[1] in SWAPPED:
            if commute(t[4][0], t[4][1]):
                return SWAP
            return LATE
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
    # a + b + c, a.b.c, f(x)(y), a and b or c. That chain of first items is
    # walked with a loop, not by recursion, so chains of any length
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
            # b > a is a < b: when the order cannot matter the right operand
            # comes first, into r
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
            if k == SWAP or k == LATE:
                if k == SWAP:
                    first = chain[j + 3]
                    code(SWAPPED[cur[1]], r, first, b)
                    if first != r:
                        free_tmp(first)
                    free_tmp(b)
                else:
                    c = do(cur[4][1])
                    code(SWAPPED[cur[1]], r, c, b)
                    if b != r:
                        free_tmp(b)
                    free_tmp(c)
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
                do_arguments(cur, b, r)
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
        why = reason
        if why is None:
            why = INTERNAL
        tokenize.u_error(why, source, [cur[2], cur[3]])


def do_arguments(t, f, r):
    # The call node t of callee f, the arguments into list r and the result
    # too: the positional arguments, with the items of a *x argument in its
    # place. PARAMS refills the one argument list of this depth, so every
    # argument is evaluated, and every call they make is over, before it.
    args = t[4][1:]
    n = len(args)
    star = None
    mixed = 0
    for i in range(n):
        if args[i][0] == "args":
            if i < n - 1:
                mixed = 1
            elif not mixed:
                star = args[i]
                n = n - 1
    if mixed:
        # a *x before other arguments: all of them into a list, in order
        v = do(node("list", "[]", t, []))
        for a in args:
            if a[0] == "args":
                extend(v, do(a[4][0]))
            else:
                x = do(a)
                k = _do_none()
                code(SET, v, k, x)
                free_tmp(k)
                free_tmp(x)
        code(PARAMS, r, 0, 0)
        extend(r, v)
    else:
        more = None
        if alloc(n) < 0:
            # too many for one run: a list of them, whose items are added to
            # the argument list PARAMS makes empty
            more = get_tmp()
            pieces(LIST, args[:n], more)
            n = 0
        p = do_run(args, 0, n)
        if star is not None:
            v = do(star[4][0])
        collect(PARAMS, r, p, n)
        if more is not None:
            extend(r, more)
        if star is not None:
            extend(r, v)
    code(CALL, r, f, r)
    free_tmp(f)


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
            collect(LIST, q, p, m)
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
    collect(op, r, do_run(items, 0, n), n)
    return r


def collect(op, r, p, n):
    # LIST, DICT or PARAMS into r of the run of n temporaries from p, then
    # the run released
    if n > 0:
        code(op, r, p, n)
    else:
        code(op, r, 0, 0)
    for i in range(n):
        free_tmp(p + i)


def do_unary(t, r=None):
    # not x, ~x
    if r is None:
        r = get_tmp()
    b = do(t[4][0])
    op = NOT
    if t[1] == "~":
        op = BITNOT
    code(op, r, b)
    if b != r:
        free_tmp(b)
    return r


def do_compare(t, r=None):
    # a < b < c is a < b and b < c, with b evaluated once: the first false
    # link is the result, and the operands after it are not evaluated
    if r is None:
        r = get_tmp()
    ops = t[1].split(" ")
    items = t[4]
    done = new_label()
    a = do(items[0])
    for i in range(len(ops)):
        b = do(items[i + 1])
        op = ops[i]
        if op in SWAPPED:
            code(SWAPPED[op], r, b, a)
        else:
            code(INFIX[op], r, a, b)
        if op == "notin":
            z = free_tmp(_do_number("0"))
            code(EQ, r, r, z)
        if a != r:
            free_tmp(a)
        a = b
        if i < len(ops) - 1:
            code(IF, r)
            jump_to(JUMP, done)
    free_tmp(a)
    place(done)
    return r


def do_ifexp(t, r=None):
    # a if c else b
    if r is None:
        r = get_tmp()
    other = new_label()
    done = new_label()
    c = do(t[4][0])
    code(IF, c)
    free_tmp(c)
    jump_to(JUMP, other)
    into(t[4][1], r)
    jump_to(JUMP, done)
    place(other)
    into(t[4][2], r)
    place(done)
    return r


def into(t, r):
    # t's value into register r
    b = do(t, r)
    if b != r:
        code(MOVE, r, b)
        free_tmp(b)


def do_augmented(t, r=None):
    # x += y is x = x + y. An item or attribute is stored the same way, the
    # target's parts evaluated twice, when they only read what y cannot
    # change; otherwise they are evaluated once.
    k = t[4][0]
    op = AUGMENTED[t[1]]
    y = t[4][1]
    if k[0] == "name" or (twice(k[4][0], y) and twice(k[4][1], y)):
        return do_assign(["symbol", "=", t[2], t[3], [k, node("symbol", op, t, t[4])]])
    o = held(do(k[4][0]))
    n = held(do(k[4][1]))
    x = get_tmp()
    code(GET, x, o, n)
    y = do(y)
    code(INFIX[op], x, x, y)
    free_tmp(y)
    code(SET, o, n, x)
    unhold(o)
    unhold(n)
    return x


def twice(x, y):
    # whether x may be evaluated twice, around the evaluation of y
    return inert(x) or not (calls(x) or calls(y))


def held(r):
    # r, held while reg nodes name it: a temporary until the unhold that
    # matches this call, a register already held as it was
    if is_tmp(r):
        un_tmp(r)
        holds[r] = 1
    elif r in holds:
        holds[r] = holds[r] + 1
    return r


def unhold(r):
    # undoes held(r): frees the temporary when its last hold is undone
    if r in holds:
        holds[r] = holds[r] - 1
        if holds[r] == 0:
            del holds[r]
            free_reg(r)


def do_assign(t, r=None):
    # "=": the result is the register holding the assigned value afterwards
    # for a local or an item target, None for a global, a tuple or several
    # targets
    items = t[4]
    if len(items) > 2:
        return assign_chain(t, items)
    k = items[0]
    v = items[1]
    if k[0] == "name":
        if k[1] in cvars:
            return store(cvars[k[1]], v)
        if is_global(k[1]):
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
    return assign_item(k, v)


def assign_item(k, v):
    # an item or attribute: the value first when the order can matter
    mine = 0
    if commute(k[4][0], v):
        o = do(k[4][0])
        b = do(v)
    else:
        b = do(v)
        mine = is_tmp(b)
        if mine:
            un_tmp(b)
        o = do(k[4][0])
    n = do(k[4][1])
    code(SET, o, n, b)
    free_tmp(o)
    free_tmp(n)
    if mine:
        re_tmp(b)
    return b


def assign_chain(t, items):
    # a = b = v: v once, then each target from the left
    v = held(do(items[len(items) - 1]))
    for x in items[:len(items) - 1]:
        assign(x, reg(v, x), t)
    unhold(v)
    return None


def store(a, v):
    # the value of v into register a
    b = do(v)
    code(MOVE, a, b)
    free_tmp(b)
    return a


def assign_items(t, targets, v):
    # the targets of a tuple or list assignment t, from the items of v
    n = len(targets)
    if (v[0] == "tuple" or v[0] == "list") and len(v[4]) == n:
        # every value is computed before the first target is stored
        regs = []
        for i in range(n):
            x = get_tmp()
            b = do(v[4][i])
            code(MOVE, x, b)
            free_tmp(b)
            regs.append(x)
        for i in range(n):
            assign(targets[i], reg(regs[i], v), t)
        return
    b = held(do(v))
    unpack_check(b, n, v)
    for i in range(n):
        item = node("get", ".", v, [reg(b, v), node("number", str(i), v, None)])
        assign(targets[i], item, t)
    unhold(b)


def unpack_check(b, n, t):
    # raises unless the sequence in b has n items, as Python's unpacking
    x = get_tmp()
    code(LEN, x, b)
    k = _do_number(str(n))
    code(EQ, x, x, k)
    free_tmp(k)
    code(IFN, x)
    ok = new_label()
    jump_to(JUMP, ok)
    # Python's words: too many, or not enough and how many there were
    code(LEN, x, b)
    un_tmp(x)
    count = reg(x, t)
    expected = "values to unpack (expected " + str(n)
    many = node("string", "too many " + expected + ")", t, None)
    got = node("call", "$", t, [node("name", "str", t, None), count])
    few = node("symbol", "+", t, [node("string", "not enough " + expected + ", got ", t, None), got])
    few = node("symbol", "+", t, [few, node("string", ")", t, None)])
    over = node("symbol", "<", t, [node("number", str(n), t, None), count])
    why = node("ifexp", "if", t, [over, many, few])
    e = do(node("call", "$", t, [node("name", "ValueError", t, None), why]))
    free_reg(x)
    code(RAISE, e)
    free_tmp(e)
    place(ok)


def do_star(t, r=None):
    refuse("a starred expression (*x) is supported only in a call's arguments", t)


def do_comp(t, r=None):
    # [x for ...] and {k: v for ...}: the result is held while the loops
    # add to it, then handed to the caller as an ordinary temporary that its
    # consumer releases. Past its first iterable, a comprehension in a class
    # body does not see the class's names, as in Python.
    global klass
    outer = klass
    c = get_tmp()
    un_tmp(c)
    items = t[4]
    if t[0] == "comp":
        code(LIST, c, 0, 0)
        first = 1
    else:
        code(DICT, c, 0, 0)
        first = 2
    # the loops and tests, outermost first: [continue label, break label,
    # sequence, counter, names it hid, registers of its variables]
    loops = []
    for i in range(first, len(items)):
        x = items[i]
        if x[0] == "if":
            k = do(x[4][0])
            code(IF, k)
            free_tmp(k)
            jump_to(JUMP, loops[len(loops) - 1][0])
            continue
        # the loop's variables: registers of the comprehension's own, which
        # the iterable does not see
        names = []
        target_list_names(x[4][0], names)
        own = []
        for v in names:
            own.append(comp_reg(v))
        s = held(do(x[4][1]))
        klass = None
        n = _do_number("0")
        un_tmp(n)
        hid = []
        for j in range(len(names)):
            v = names[j]
            if v in cvars:
                hid.append([v, cvars[v]])
            else:
                hid.append([v, None])
            cvars[v] = own[j]
            clive[own[j]] = 1
        loop = [new_label(), new_label(), s, n, hid]
        loops.append(loop)
        place(loop[0])
        iterate(x[4][0], s, n, loop[1])
    if first == 1:
        slot = node("get", ".", t, [reg(c, t), node("symbol", "None", t, None)])
        assign(slot, items[0], t)
    else:
        k = do(items[0])
        v = do(items[1])
        code(SET, c, k, v)
        free_tmp(k)
        free_tmp(v)
    while len(loops) > 0:
        loop = loops.pop()
        jump_to(JUMP, loop[0])
        place(loop[1])
        unhold(loop[2])
        free_reg(loop[3])
        for h in loop[4]:
            del clive[cvars[h[0]]]
            if h[1] is None:
                del cvars[h[0]]
            else:
                cvars[h[0]] = h[1]
    klass = outer
    re_tmp(c)
    return c


def comp_reg(v):
    # The register of comprehension variable v: that of the scope's
    # variable v while v is not yet bound (every read of a local follows
    # its binding, so no value of it is live in the register then), else
    # one of the comprehension's own; another one for a comprehension
    # inside one that has a variable of the same name.
    k = v
    if v in local:
        k = "comp:" + v
    while k in n2r and n2r[k] in clive:
        k = k + ":"
    return get_reg(k)


def target_list_names(t, names):
    # the names target t binds, in order
    if t[0] == "name":
        if t[1] not in names:
            names.append(t[1])
    elif t[0] == "tuple" or t[0] == "list":
        for x in t[4]:
            target_list_names(x, names)


def iterate(target, s, n, exit):
    # one step of a comprehension's loop over sequence s with counter n:
    # the next item into target, or a jump to label exit when there is none
    v = own_register(target)
    if v is not None:
        code(ITER, v, s, n)
        jump_to(JUMP, exit)
        return
    v = get_tmp()
    code(ITER, v, s, n)
    jump_to(JUMP, exit)
    assign(target, reg(v, target), target)


def p_filter(items):
    # the parameters: plain ones, "=" ones and the * one
    plain = []
    named = []
    star = None
    for a in items:
        if a[0] == "symbol" and a[1] == "=":
            named.append(a)
        elif a[0] == "args":
            star = a
        else:
            plain.append(a)
    return [plain, named, star]


def function(t, name, params, rf):
    # the DEF of def or lambda node t into register rf, and its body: the
    # parameters by position, then the statements of a def or the returned
    # expression of a lambda
    done = new_label()
    jump_to(DEF, done, rf)
    qualified = name
    if klass is not None and klass[1] == scope:
        qualified = klass[3] + "." + name
    begin(0, name, t)
    setpos(t)
    p = do_local(["name", "__params", t[2], t[3], None])
    do_info(name)
    plain, named, star = p_filter(params)
    if star is None or len(plain) > 0:
        # the count of the arguments, checked before any is taken
        words = [qualified]
        for a in plain:
            words.append(a[1])
        for a in named:
            words.append(a[4][0][1])
        most = 255
        if star is None:
            most = len(plain) + len(named)
        k = _do_string(" ".join(words))
        code(ARITY, k, len(plain), most)
        free_tmp(k)
    for a in plain:
        v = do_local(a)
        n = _do_none()
        code(GET, v, p, n)
        free_tmp(n)
    for a in named:
        v = do_local(a[4][0])
        into(a[4][1], v)
        n = _do_none()
        code(IGET, v, p, n)
        free_tmp(n)
    if star is not None:
        v = do_local(star[4][0])
        n = _do_string("*")
        code(GET, v, p, n)
        free_tmp(n)
    if t[0] == "lambda":
        v = do(t[4][1])
        code(RETURN, v)
        free_tmp(v)
    else:
        body(t[4][2])
    end()
    place(done)


def do_def(t, r=None, kls=None):
    # a function, or with kls a method stored into the class dictionary kls
    rf = named_reg()
    function(t, t[4][0][1], t[4][1][4], rf)
    bind_def(t, rf, kls)


def bind_def(t, rf, kls):
    # binds the function or class in register rf to the name of def or
    # class node t, and frees rf
    name = t[4][0]
    if name[0] == "call":
        name = name[4][0]
    if kls is None:
        if top:
            gdecl[name[1]] = 1
        assign(name, reg(rf, t), t)
    else:
        n = _do_string(name[1])
        code(SET, kls, n, rf)
        free_tmp(n)
        klass[2][name[1]] = 1
    # bound now: the register is free for the next definition
    free_reg(rf)


def do_lambda(t, r=None):
    if r is None:
        r = get_tmp()
    function(t, "<lambda>", t[4][0][4], r)
    return r


def do_decorated(t, r=None, kls=None):
    # @d over a def or class: the decorators evaluated first, in order, the
    # definition made, then each decorator applied from the last one up,
    # and the result bound to the name
    items = t[4]
    n = len(items) - 1
    regs = []
    for i in range(n):
        regs.append(held(do(items[i])))
    d = items[n]
    if d[0] == "class":
        rf = do_class(d, None, 1)
    else:
        rf = named_reg()
        function(d, d[4][0][1], d[4][1][4], rf)
    i = n - 1
    while i >= 0:
        x = do(node("call", "$", t, [reg(regs[i], t), reg(rf, t)]))
        code(MOVE, rf, x)
        free_tmp(x)
        unhold(regs[i])
        i = i - 1
    bind_def(d, rf, kls)


def do_class(t, r=None, decorated=0):
    # A class: a dictionary bound to its name, holding its __name__ and
    # __module__, whose meta is its base. Its body's defs become its methods and its
    # assignments its entries; a decorated class is left in the register
    # returned instead, bound once the decorators are applied.
    global klass
    head = t[4][0]
    if head[0] == "name":
        name = head
        base = node("name", "object", head, None)
    else:
        name = head[4][0]
        base = head[4][1]
    kls = do(node("dict", "{}", t, [node("string", "__name__", t, None),
                                    node("string", name[1], t, None),
                                    node("string", "__module__", t, None),
                                    node("name", "__name__", t, None)]))
    un_tmp(kls)
    if is_global(name[1]):
        n = _do_string(name[1])
        code(GSET, n, kls)
        free_tmp(n)
    else:
        code(MOVE, do_local(name), kls)
    m = node("call", "$", t, [node("name", "setmeta", t, None), reg(kls, t), base])
    free_tmp(do(m))
    outer = klass
    klass = [kls, scope, {}, name[1]]
    for s in t[4][1][4]:
        if s[0] == "def":
            do_def(s, None, kls)
        elif s[0] == "decorated":
            do_decorated(s, None, kls)
        elif s[0] == "symbol" and s[1] == "=" and len(s[4]) == 2 and s[4][0][0] == "name":
            do_classvar(s, kls)
        elif s[0] != "pass" and s[0] != "string":
            refuse("only def, assignments to names, pass and docstrings are supported in a "
                   "class body yet", s)
    klass = outer
    if decorated:
        return kls
    free_reg(kls)


def do_classvar(t, kls):
    n = _do_string(t[4][0][1])
    v = do(t[4][1])
    code(SET, kls, n, v)
    free_tmp(n)
    free_tmp(v)
    klass[2][t[4][0][1]] = 1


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
    loop_rest(t, 1, loop, None)


def loop_rest(t, k, loop, target):
    # After the test of loop node t (IF, or ITER into register target[0]):
    # the jump out, the item into target[1] when it has no register of its
    # own, the body (item k), and the else clause (item k + 1, if there is
    # one), which runs when the loop ends without break.
    exit = loop[1]
    if len(t[4]) > k + 1:
        exit = new_label()
    jump_to(JUMP, exit)
    if target is not None:
        assign(target[1], reg(target[0], t), t)
    body(t[4][k])
    jump_to(JUMP, loop[0])
    tstack.pop()
    if exit != loop[1]:
        # a break in the else clause leaves the loop around this one
        place(exit)
        body(t[4][k + 1])
    place(loop[1])


def own_register(target):
    # the register a loop's item goes straight into, when target has one:
    # a local variable's or a comprehension variable's
    if target[0] != "name":
        return None
    if target[1] in cvars:
        return cvars[target[1]]
    if is_global(target[1]):
        return None
    return do_local(target)


def do_for(t, r=None):
    target = t[4][0]
    # as in an assignment, the iterable does not see a local loop variable
    local_name = target[0] == "name" and not is_global(target[1])
    if local_name:
        get_reg(target[1])
    s = do(t[4][1])
    v = own_register(target)
    n = _do_number("0")
    loop = new_loop()
    place(loop[0])
    other = None
    if v is None:
        other = [get_tmp(), target]
        code(ITER, other[0], s, n)
    else:
        code(ITER, v, s, n)
    loop_rest(t, 2, loop, other)
    free_tmp(s)
    free_tmp(n)


def leave_loop(t, role):
    # a loop of an enclosing function has no label in this scope
    if len(tstack) == 0 or tstack[len(tstack) - 1][2] != scope:
        if role:
            refuse("'break' outside a loop", t)
        refuse("'continue' outside a loop", t)
    loop = tstack[len(tstack) - 1]
    run_finals(len(tstack))
    if len(handlers) > loop[3]:
        arm(loop[3])
    jump_to(JUMP, loop[role])


def do_break(t, r=None):
    leave_loop(t, 1)


def do_continue(t, r=None):
    leave_loop(t, 0)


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
            body(b[4][1])
        else:
            body(b[4][0])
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


def run_finals(loops):
    # the finally blocks a jump out of the innermost `loops` loops of this
    # scope leaves (a return leaves them all), innermost first, each with
    # the handler around its try armed and with the finally blocks, loops
    # and handlers around it as they were there
    global handlers, finals, tstack
    saved = [handlers, finals, tstack]
    i = len(finals)
    while i > 0 and saved[1][i - 1][2] >= loops:
        i = i - 1
        f = saved[1][i]
        handlers = saved[0][:f[1]]
        finals = saved[1][:i]
        tstack = saved[2][:f[2]]
        arm(f[1])
        body(f[0])
    handlers = saved[0]
    finals = saved[1]
    tstack = saved[2]


def enter_handler(caught):
    # the handler at label caught: taking it disarmed it; the enclosing try
    # still protects
    place(caught)
    if len(handlers) > 0:
        arm(len(handlers))


def take_error(caught):
    # enter_handler, then the error taken into a held register, returned
    enter_handler(caught)
    e = get_tmp()
    un_tmp(e)
    code(CAUGHT, e)
    return e


def do_try(t, r=None):
    clauses = t[4][1:]
    if len(clauses) == 1 and clauses[0][0] == "except" and clauses[0][4][0][0] == "symbol":
        # a lone bare except: catches every error
        caught = new_label()
        done = new_label()
        jump_to(SETJMP, caught)
        handlers.append(caught)
        body(t[4][0])
        handlers.pop()
        arm(len(handlers))
        jump_to(JUMP, done)
        enter_handler(caught)
        body(clauses[0][4][1])
        place(done)
        return
    last = clauses[len(clauses) - 1]
    if last[0] == "finally":
        protect(t[4][0], clauses[:len(clauses) - 1], last[4][0])
    else:
        try_except(t[4][0], clauses)


def protect(block, clauses, final):
    # the try body and its clauses, then the block final however they are
    # left: at their end, at an error (raised again after final), at a
    # return, break or continue
    caught = new_label()
    done = new_label()
    jump_to(SETJMP, caught)
    handlers.append(caught)
    finals.append([final, len(handlers) - 1, len(tstack)])
    try_except(block, clauses)
    finals.pop()
    handlers.pop()
    arm(len(handlers))
    body(final)
    jump_to(JUMP, done)
    e = take_error(caught)
    body(final)
    code(RAISE, e)
    free_reg(e)
    place(done)


def try_except(block, clauses):
    # the try body, its except clauses and its else block; without except
    # clauses, the body alone
    if len(clauses) == 0:
        body(block)
        return
    caught = new_label()
    done = new_label()
    jump_to(SETJMP, caught)
    handlers.append(caught)
    body(block)
    handlers.pop()
    arm(len(handlers))
    last = clauses[len(clauses) - 1]
    if last[0] == "else":
        body(last[4][0])
        clauses = clauses[:len(clauses) - 1]
    jump_to(JUMP, done)
    e = take_error(caught)
    for c in clauses:
        skip = None
        if c[4][0][0] != "symbol":
            # the clause takes the error when its class (or one of a tuple
            # of classes) catches it
            k = do(c[4][0])
            m = get_tmp()
            code(MATCH, m, e, k)
            free_tmp(k)
            code(IF, m)
            free_tmp(m)
            skip = new_label()
            jump_to(JUMP, skip)
        if len(c[4]) == 3:
            assign(c[4][2], reg(e, c), c)
        body(c[4][1])
        jump_to(JUMP, done)
        if skip is not None:
            place(skip)
    if clauses[len(clauses) - 1][4][0][0] != "symbol":
        code(RAISE, e)
    free_reg(e)
    place(done)


def do_return(t, r=None):
    if t[4]:
        v = do(t[4][0])
    else:
        v = _do_none()
    if len(finals) > 0:
        # the value is taken before the finally blocks run
        if not is_tmp(v):
            w = get_tmp()
            code(MOVE, w, v)
            v = w
        un_tmp(v)
        run_finals(0)
        re_tmp(v)
    code(RETURN, v)
    free_tmp(v)


def do_raise(t, r=None):
    if t[4]:
        v = do(t[4][0])
        if len(t[4]) == 2:
            free_tmp(do(t[4][1]))
    else:
        v = _do_none()
    code(RAISE, v)
    free_tmp(v)


def do_assert(t, r=None):
    # raises AssertionError, with the message as its argument, unless the
    # test is true
    c = do(t[4][0])
    code(IFN, c)
    free_tmp(c)
    ok = new_label()
    jump_to(JUMP, ok)
    x = do(node("call", "$", t, [node("name", "AssertionError", t, None)] + t[4][1:]))
    code(RAISE, x)
    free_tmp(x)
    place(ok)


def do_statements(t, r=None):
    for s in t[4]:
        free_tmp(do(s))


def do_module(t, r=None):
    do_info()
    body(t[4][0])


def do_pass(t, r=None):
    code(PASS)


def do_import(t, r=None):
    for n in t[4]:
        bind = n
        if n[0] == "as":
            bind = n[4][1]
            n = n[4][0]
        m = node("string", n[1], n, None)
        v = do(node("call", "$", n, [node("name", "import", n, None), m]))
        assign(bind, reg(v, n), n)


def do_from(t, r=None):
    m = t[4][0]
    m[0] = "string"
    v = do(node("call", "$", t, [node("name", "import", t, None), m]))
    items = t[4][1:]
    if items[0][0] == "args":
        import_all(t, v)
        return None
    if len(items) > 1:
        held(v)
    for x in items:
        bind = x
        if x[0] == "as":
            bind = x[4][1]
            x = x[4][0]
        item = node("get", ".", t, [reg(v, t), node("string", x[1], x, None)])
        if is_global(bind[1]):
            # into the importer's dictionary, which may be another than the
            # frame's globals: the module's own "__dict__"
            o = do(node("name", "__dict__", t, None))
            b = do(item)
            n = _do_string(bind[1])
            code(SET, o, n, b)
            free_tmp(o)
            free_tmp(n)
            free_tmp(b)
        else:
            assign(bind, item, t)
    if len(items) > 1:
        unhold(v)


def import_all(t, v):
    # copy every global of module v into the importer's dictionary except
    # the module's own "__name__", "__code__" and "__dict__"
    if not top:
        refuse("from ... import * is allowed only at module level", t)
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
        if not top and (n[1] in local or n[1] in gread):
            refuse("name '" + n[1] + "' is used before its global declaration", n)
        gdecl[n[1]] = 1


def do_del(t, r=None):
    todo = []
    for x in t[4]:
        todo.append(x)
    while len(todo) > 0:
        x = todo.pop(0)
        if x[0] == "tuple" or x[0] == "list":
            todo = x[4] + todo
        elif x[0] == "name":
            if is_global(x[1]):
                # out of the module's dictionary
                g = do(node("name", "__dict__", x, None))
                k = _do_string(x[1])
                code(DEL, g, k)
                free_tmp(g)
                free_tmp(k)
            else:
                # the variable stays, holding None
                _do_none(do_local(x))
        else:
            o = do(x[4][0])
            k = do(x[4][1])
            code(DEL, o, k)
            free_tmp(o)
            free_tmp(k)


# translators by node kind, and for symbol nodes by operator
tmap = {"list": do_list, "tuple": do_list, "slice": do_list, "dict": do_list,
        "comp": do_comp, "dcomp": do_comp, "name": do_name, "number": do_number,
        "string": do_string, "get": do_chain, "call": do_chain, "reg": do_reg,
        "module": do_module, "statements": do_statements, "def": do_def, "return": do_return,
        "while": do_while, "if": do_if, "break": do_break, "pass": do_pass,
        "continue": do_continue, "for": do_for, "class": do_class, "raise": do_raise,
        "try": do_try, "import": do_import, "globals": do_globals, "del": do_del,
        "from": do_from, "compare": do_compare, "ifexp": do_ifexp, "lambda": do_lambda,
        "decorated": do_decorated, "assert": do_assert, "args": do_star}
smap = {"None": do_constant, "True": do_constant, "False": do_constant,
        "and": do_chain, "or": do_chain, "not": do_unary, "~": do_unary, "=": do_assign}
# filled by calls, so that the module body has no loop (see tokenize)
tokenize.mark(INFIX, smap, do_chain)
tokenize.mark(SWAPPED, smap, do_chain)
tokenize.mark(AUGMENTED, smap, do_augmented)
