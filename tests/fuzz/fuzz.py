# Fuzz smoke test of the compiler, in one process: mutants of real sources
# are compiled with compile(); each must give a well-formed module image or
# fail with an error that a handler catches. The images are never run.
# Usage: velkor fuzz.py COUNT FILE...
# A failure raises, so the interpreter exits with status 255.
import tokenize

seed = 20240601
def rnd(n):
    # the minimal standard generator: exact in doubles
    global seed
    seed = (seed * 16807) % 2147483647
    return seed % n

def pick(items):
    return items[rnd(len(items))]

ALPHABET = " \n\t:;,.()[]{}=+-*/%<>!&|^~@$?`'\"#\\_0123456789abcdefxyzABC"
SYMBOLS = tokenize.SYMBOLS

# every compile error goes through tokenize.u_error: note its context word
# to tell compile errors from raw errors of the compiler
report = tokenize.u_error
last = [None]
def note(ctx, s, pos):
    last[0] = ctx
    report(ctx, s, pos)
tokenize.u_error = note

def kind_of(ctx):
    if ctx is None:
        return "raw error"
    word = ctx.split(" ")[0]
    if word == "expected" or word == "unknown":
        return word
    return ctx

def mutate_chars(s):
    i = rnd(len(s))
    k = rnd(5)
    if k == 0:
        return s[:i] + s[i + 1:]
    if k == 1:
        return s[:i] + s[i] + s[i:]
    if k == 2:
        if i + 1 < len(s):
            return s[:i] + s[i + 1] + s[i] + s[i + 2:]
        return s
    if k == 3:
        return s[:i] + pick(ALPHABET) + s[i:]
    return s[:i] + chr(rnd(256)) + s[i:]

def edit_parts(parts, i, k):
    # edits 0 to 2 of a list of parts: delete, duplicate or swap part i
    if k == 0:
        return parts[:i] + parts[i + 1:]
    if k == 1:
        return parts[:i + 1] + parts[i:]
    j = rnd(len(parts))
    t = parts[i]
    parts[i] = parts[j]
    parts[j] = t
    return parts

def mutate_lines(s, corpus):
    lines = s.split("\n")
    i = rnd(len(lines))
    k = rnd(6)
    if k < 3:
        return "\n".join(edit_parts(lines, i, k))
    if k == 3:
        return "\n".join(lines[:i] + [pick(pick(corpus))] + lines[i:])
    if k == 4:
        lines[i] = "    " + lines[i]
        return "\n".join(lines)
    lines[i] = lines[i].strip()
    return "\n".join(lines)

def mutate_tokens(s):
    # words between blanks stand in for tokens
    words = s.split(" ")
    i = rnd(len(words))
    k = rnd(4)
    if k < 3:
        return " ".join(edit_parts(words, i, k))
    return " ".join(words[:i] + [pick(SYMBOLS)] + words[i:])

def mutate(s, corpus):
    k = rnd(10)
    if len(s) == 0:
        return pick(ALPHABET)
    if k < 4:
        return mutate_chars(s)
    if k < 7:
        return mutate_lines(s, corpus)
    if k < 9:
        return mutate_tokens(s)
    return s[:rnd(len(s) + 1)]

def window(lines):
    # a run of lines, shifted left by their common indentation so that a
    # run from inside a block can still compile
    start = rnd(len(lines))
    part = lines[start:start + 1 + rnd(24)]
    cut = 1000
    for line in part:
        if len(line.strip()) > 0:
            n = len(line) - len(line.strip())
            if n < cut:
                cut = n
    if cut == 1000:
        cut = 0
    text = "\n".join([line[cut:] for line in part])
    if rnd(4):
        text = text + "\n"
    return text

def image_fault(img):
    # the layout rules of module images: whole words, REGS first, EOF
    # last, known opcodes, payloads and jump targets inside the image
    n = len(img)
    if n == 0 or n % 4 != 0:
        return "length " + str(n)
    if ord(img[0]) != 44 or img[n - 4:] != chr(0) * 4:
        return "first or last word"
    i = 0
    while i < n:
        op = ord(img[i])
        bc = ord(img[i + 2]) * 256 + ord(img[i + 3])
        size = 4
        if op > 51:
            return "opcode " + str(op) + " at " + str(i)
        if op == 11:
            size = 12
        if op == 12:
            size = 4 * (2 + (bc >> 2))
        if op == 30:
            size = 4 * (1 + ord(img[i + 1]))
        if op == 16 or op == 18 or op == 38:
            if bc > 32767:
                bc = bc - 65536
            if i + 4 * bc < 0 or i + 4 * bc >= n:
                return "jump target at " + str(i)
        i = i + size
    if i != n:
        return "payload past the end"
    return None

def visible(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n")

count = number(ARGV[1])
names = ARGV[2:]
corpus = []
for name in names:
    corpus.append(load(name).replace("\r", "").split("\n"))
probe = "def f(a, b=1):\n    return [a, b]\nclass K(object):\n    x = f(1)\n"
expected = compile(probe, "probe.py")

images = 0
errors = 0
kinds = {}
for n in range(count):
    lines = pick(corpus)
    if n % 250 == 249:
        src = "\n".join(lines)
    else:
        src = window(lines)
    for i in range(1 + rnd(3)):
        src = mutate(src, corpus)
    last[0] = None
    img = None
    try:
        img = compile(src, "fuzz.py")
    except:
        errors = errors + 1
        kind = kind_of(last[0])
        if kind in kinds:
            kinds[kind] = kinds[kind] + 1
        else:
            kinds[kind] = 1
    if img is not None:
        images = images + 1
        fault = image_fault(img)
        if fault is not None:
            print("malformed image (" + fault + ") from: " + visible(src))
            raise "fuzz: malformed image"
        if n % 10 == 0 and compile(src, "fuzz.py") != img:
            print("two compilations differ for: " + visible(src))
            raise "fuzz: compile is not deterministic"

if compile(probe, "probe.py") != expected:
    raise "fuzz: the compiler changed after failed compilations"
if images == 0 or errors == 0:
    raise "fuzz: the mutants did not give both images and errors"
seen = []
for key in kinds:
    seen.append(key)
seen.sort()
print("mutants:", count, "images:", images, "errors:", errors)
print("errors by kind:", ", ".join([key + " " + str(kinds[key]) for key in seen]))
print("fuzz: ok")
