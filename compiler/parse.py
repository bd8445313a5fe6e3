# The parser: turns the token list into one syntax tree whose nodes are
# tokens (lists [type, val, line, col, items], see tokenize). Statements are
# parsed by a handler per keyword, expressions by a top-down operator-
# precedence parser: every token kind has a binding entry (left binding
# power lbp, prefix handler nud, infix handler led, the binding power bp its
# handler parses the right operand at). The powers are Python's precedence
# table. What Python accepts and velkor does not is refused here, with a
# message that names it.
import tokenize
import sys

if "velkor" not in sys.version:
    from boot import *

# How deep expressions and blocks may nest. Each level takes two frames of
# the parser and at most three of the code generator (a nested call four,
# but its registers run out first), and both must stay inside the
# interpreter's frame limit together with the frames of whoever compiles.
NESTING = 1000

# Binding powers, loosest first.
IFEXP = 10      # a if c else b
OR = 20
AND = 30
NOT = 40
COMPARE = 50    # < > == >= <= != in, not in, is, is not: chained
BITOR = 60
BITXOR = 70
BITAND = 80
SHIFT = 90
SUM = 100
TERM = 110      # * / % // @
UNARY = 120     # - + ~
POWER = 130     # **, right to left, tighter than a unary operator on its left
PRIMARY = 150   # calls, subscripts, attributes

# The parse in progress, in module globals: parsing is not re-entrant.
src = None      # the cleaned source, quoted by error messages
toks = None     # the tokens
ntoks = 0
ti = 0          # index of the next token to take
tok = None      # the current token
ent = None      # its binding entry
key = None      # what the parser compares: a symbol's text, else the type
lbp = 0         # the current token's left binding power
prev = None     # the token before it
depth = 0       # expressions and blocks being parsed, one inside the other

TERMINATORS = {"nl": 1, "eof": 1, ";": 1, "dedent": 1}
# tokens that start an operand but continue none: after a complete
# expression one of them means a missing operator or comma
OPERAND = {"name": 1, "number": 1, "string": 1, "True": 1, "False": 1, "None": 1, "{": 1,
           "~": 1, "lambda": 1, "await": 1}
AUGMENTED = {"+=": 1, "-=": 1, "*=": 1, "/=": 1, "%=": 1, "**=": 1, "&=": 1, "|=": 1,
             "^=": 1, "<<=": 1, ">>=": 1, "//=": 1, "@=": 1}
COMPARISONS = {"<": 1, ">": 1, "==": 1, ">=": 1, "<=": 1, "!=": 1, "in": 1, "not": 1,
               "is": 1}
CONSTANTS = {"True": 1, "False": 1, "None": 1}
# messages given in more than one place
FLOOR = "floor division (//) is not supported yet"
GENERATOR = "generator expressions are not supported yet: use a list comprehension [...]"
MATMUL = "the @ operator is not supported"
YIELD = "generators (yield) are not supported yet"
ANNOTATIONS = "annotations are not supported yet"
WALRUS = "assignment expressions (:=) are not supported yet"


def parse(s, tokens):
    global src, toks, ntoks, ti, tok, key, lbp, prev, depth
    src = tokenize.clean(s)
    toks = tokens
    ntoks = len(tokens)
    ti = 0
    tok = None
    key = None
    prev = None
    depth = 0
    try:
        if ntoks > 0 and tokens[ntoks - 1][2] > 65535 and "-nopos" not in ARGV:
            line_limit(tokens)
        advance()
        r = block(None)
    except:
        release()
        raise
    release()
    return r


def release():
    # the state of a parse is dropped when it ends, failed or not
    global src, toks, tok, ent, prev
    src = None
    toks = None
    tok = None
    ent = None
    prev = None


def line_limit(tokens):
    # A statement that starts past the last line a line marker can name
    # makes the code generator refuse the source, unless it is in a class
    # body, whose statements the code generator checks where they stand:
    # such a source is refused now, before it is parsed.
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


def end_token():
    # the position just after the last character of the text
    lines = src.split("\n")
    y = len(lines)
    if y > 1 and lines[y - 1] == "":
        y = y - 1
    return ["eof", "eof", y, len(lines[y - 1]) + 1, None]


def advance():
    # takes the next token, or a new eof token past the end, and makes it
    # current with its binding entry
    global ti, tok, ent, key, lbp, prev
    if ti < ntoks:
        t = toks[ti]
    else:
        t = end_token()
    ti = ti + 1
    k = t[0]
    if k == "symbol":
        k = t[1]
    prev = tok
    tok = t
    ent = BIND[k]
    key = k
    lbp = ent["lbp"]
    return t


def text(t):
    # how a message names token t
    if t[0] == "nl" or t[0] == "eof":
        return "the end of the line"
    if t[0] == "indent" or t[0] == "dedent":
        return "a change of indentation"
    if t[0] == "string":
        return "a string"
    return "'" + str(t[1]) + "'"


def unexpected(want):
    # The current token is not what the grammar needs here (want, as a
    # message puts it). An operand right after an expression is the most
    # common mistake and gets its own message.
    if key in OPERAND:
        error("two expressions with no operator or comma between them", tok)
    if key == "=":
        error("'=' is not a comparison: use '=='", tok)
    if key == ":=":
        error(WALRUS, tok)
    error("expected " + want, tok)


def expect(val):
    # val after an expression
    if key != val:
        unexpected("'" + val + "'")
    advance()


def expect_word(val):
    # val where the grammar, not an expression, ends
    if key != val:
        error("expected '" + val + "'", tok)
    advance()


def need_name(what):
    t = tok
    if key != "name":
        error("expected " + what, tok)
    advance()
    return t


def expression(rbp):
    global depth
    depth = depth + 1
    if depth > NESTING:
        error("expression nested too deeply", tok)
    t = tok
    e = ent
    if "nud" not in e:
        no_operand(t)
    advance()
    left = e["nud"](t, e)
    while rbp < lbp:
        t = tok
        e = ent
        advance()
        left = e["led"](t, left, e)
    depth = depth - 1
    return left


def no_operand(t):
    # t cannot start an expression
    if t[0] == "nl" or t[0] == "eof" or t[0] == "dedent":
        if prev is not None:
            error("expected an expression after " + text(prev), t)
        error("expected an expression", t)
    error("expected an expression, found " + text(t), t)


def starts_expression():
    return "nud" in ent


def tuple_expr():
    # an expression, or several separated by commas (a tuple), a trailing
    # comma allowed after two or more
    first = expression(0)
    if key != ",":
        return first
    return tuple_rest(first, 0)


def tuple_rest(first, rbp):
    # the tuple whose first item is first, from the comma after it: items
    # parsed at rbp, and a comma before what starts no expression ends it
    comma = tok
    items = [first]
    while key == ",":
        advance()
        if not starts_expression():
            break
        items.append(expression(rbp))
    if len(items) == 1:
        error("one-item tuples (x,) are not supported yet", comma)
    return ["tuple", ",", comma[2], comma[3], items]


# Statements


def block(head):
    # The body of compound statement head (its keyword token), or with
    # head None the whole module: one statement node, or a "statements"
    # node holding several (or none).
    global depth
    depth = depth + 1
    if depth > NESTING:
        error("too many nested blocks", tok)
    line = tok[2]
    col = tok[3]
    items = []
    if head is None or key == "nl":
        if head is not None:
            while key == "nl":
                advance()
            if key != "indent":
                no_block(head)
            advance()
        while key == "nl" or key == ";":
            advance()
        while not (head is None and key == "eof"):
            if key == "indent":
                error("unexpected indent", tok)
            if key in COMPOUND:
                # a compound statement is parsed here, not by a helper,
                # which keeps each nested block to two frames
                if depth >= NESTING:
                    error("too many nested blocks", tok)
                t = tok
                advance()
                items.append(COMPOUND[key_of(t)](t))
            else:
                items.append(simple())
                while key == ";":
                    advance()
            while key == "nl" or key == ";":
                advance()
            if key == "dedent" or key == "eof":
                break
        if head is None:
            expect("eof")
        else:
            expect("dedent")
    else:
        one_line(head, items)
    while key == "nl":
        advance()
    depth = depth - 1
    if len(items) == 1:
        return items[0]
    return ["statements", ";", line, col, items]


def one_line(head, items):
    # the simple statements of a body on its header's line, separated by ";"
    if key == "eof" or key == "dedent":
        no_block(head)
    while 1:
        if key in COMPOUND:
            error("a compound statement cannot follow ':' on the same line", tok)
        items.append(simple())
        if key != ";":
            return
        advance()
        if key in TERMINATORS:
            return


def key_of(t):
    if t[0] == "symbol":
        return t[1]
    return t[0]


def no_block(head):
    what = "'" + head[1] + "' statement"
    if head[1] == "def":
        what = "function definition"
    elif head[1] == "class":
        what = "class definition"
    error("expected an indented block after " + what + " on line " + str(head[2]), tok)


def simple():
    # one simple statement, up to the end of its line or the ";" after it
    if key in SIMPLE:
        t = tok
        advance()
        s = SIMPLE[key_of(t)](t)
    else:
        s = expression_statement()
    if key not in TERMINATORS:
        bad_end(s)
    return s


def bad_end(s):
    # what follows simple statement s is no terminator
    if key in OPERAND and s[0] == "name" and (s[1] == "print" or s[1] == "exec"):
        error("missing parentheses in call to '" + s[1] + "': write " + s[1] + "(...)", tok)
    if key in OPERAND or key == "=" or key == ":=":
        unexpected("")
    error("invalid syntax", tok)


def expression_statement():
    # the tuples are taken here rather than by tuple_expr, and a name target
    # is not checked: the calls would cost more than most statements
    first = expression(0)
    if key == ",":
        first = tuple_rest(first, 0)
    if key == "=":
        eq = tok
        if first[0] != "name":
            target(first)
        advance()
        if key == "yield":
            error(YIELD, tok)
        v = expression(0)
        if key == ",":
            v = tuple_rest(v, 0)
        if key == "=":
            return chained(eq, [first, v])
        return ["symbol", "=", eq[2], eq[3], [first, v]]
    if key in AUGMENTED:
        return augmented(first)
    if key == ":":
        error(ANNOTATIONS, tok)
    if first[0] == "args":
        error("a starred expression (*x) is supported only in a call's arguments", first)
    return first


def augmented(first):
    # first op= value
    op = tok
    if key == "//=":
        error(FLOOR, op)
    if key == "@=":
        error(MATMUL, op)
    if first[0] != "name" and first[0] != "get":
        error("cannot use an augmented assignment on " + describe(first), first)
    target(first)
    advance()
    op[4] = [first, value()]
    return op


def chained(eq, nodes):
    # a = b = ... = v, from its second "=" on: one node over the targets and
    # the value
    while key == "=":
        target(nodes[len(nodes) - 1])
        advance()
        nodes.append(value())
    return ["symbol", "=", eq[2], eq[3], nodes]


def value():
    # the right side of an assignment
    if key == "yield":
        error(YIELD, tok)
    return tuple_expr()


def describe(t):
    # what a message calls node t
    k = t[0]
    if k == "symbol":
        if t[1] in CONSTANTS:
            return t[1]
        if t[1] == "and" or t[1] == "or" or t[1] == "not":
            return "an '" + t[1] + "' expression"
        if t[1] in COMPARISONS or t[1] == "notin" or t[1] == "isnot":
            return "a comparison"
        return "an operator's result"
    if k in KINDS:
        return KINDS[k]
    return "this expression"


KINDS = {"compare": "a comparison", "number": "a literal", "string": "a literal",
         "call": "a function call", "tuple": "a tuple", "list": "a display", "dict": "a display",
         "comp": "a comprehension", "dcomp": "a comprehension", "lambda": "a lambda",
         "ifexp": "a conditional expression"}


def target(t):
    # t must be a place a value can be stored: a name, an attribute, an
    # item, or a tuple or list of those
    k = t[0]
    if k == "tuple" or k == "list":
        targets(t[4])
    elif k != "name" and (k != "get" or t[4][1][0] == "slice"):
        not_target(t)


def not_target(t):
    if t[0] == "get":
        error("assignment to a slice is not supported yet", t)
    if t[0] == "args":
        error("starred assignment targets (*x) are not supported yet", t)
    error("cannot assign to " + describe(t), t)


def targets(items):
    for x in items:
        target(x)


def return_stmt(t):
    t[0] = "return"
    if key not in TERMINATORS:
        t[4] = [value()]
    return t


def raise_stmt(t):
    t[0] = "raise"
    if key not in TERMINATORS:
        t[4] = [expression(0)]
        # the cause is evaluated, not kept
        if key == "from":
            advance()
            t[4].append(expression(0))
    return t


def itself_stmt(t):
    t[0] = t[1]
    return t


def global_stmt(t):
    # names separated by commas, the node at the first comma when there are
    # several
    items = [need_name("a name after 'global'")]
    p = items[0]
    while key == ",":
        if len(items) == 1:
            p = tok
        advance()
        items.append(need_name("a name after ','"))
    return ["globals", "globals", p[2], p[3], items]


def del_stmt(t):
    x = tuple_expr()
    items = [x]
    if x[0] == "tuple":
        items = x[4]
    for d in items:
        del_target(d)
    return ["del", "del", x[2], x[3], items]


def del_target(d):
    if d[0] == "tuple" or d[0] == "list":
        for x in d[4]:
            del_target(x)
        return
    if d[0] == "get" and d[4][1][0] == "slice":
        error("deleting a slice is not supported yet", d)
    if d[0] != "name" and d[0] != "get":
        error("cannot delete " + describe(d), d)


def module_name():
    n = need_name("a module name")
    if key == ".":
        error("dotted module names (a.b) are not supported", tok)
    return n


def import_stmt(t):
    items = [import_item(module_name())]
    comma = None
    while key == ",":
        if comma is None:
            comma = tok
        advance()
        items.append(import_item(module_name()))
    if comma is not None:
        return ["import", "import", comma[2], comma[3], items]
    return ["import", "import", items[0][2], items[0][3], items]


def import_item(n):
    # a name, or "name as other" as an "as" node [name, other]
    if key != "as":
        return n
    a = tok
    advance()
    return ["as", "as", a[2], a[3], [n, need_name("a name after 'as'")]]


def from_stmt(t):
    if key == ".":
        error("relative imports (from . import x) are not supported", tok)
    items = [module_name()]
    expect_word("import")
    if key == "*":
        star = tok
        advance()
        items.append(["args", "*", star[2], star[3], []])
    else:
        paren = key == "("
        if paren:
            advance()
        items.append(import_item(need_name("a name to import")))
        while key == ",":
            advance()
            if paren and key == ")":
                break
            items.append(import_item(need_name("a name to import")))
        if paren:
            expect(")")
    t[0] = "from"
    t[4] = items
    return t


def assert_stmt(t):
    t[0] = "assert"
    items = [expression(0)]
    if key == ",":
        advance()
        items.append(expression(0))
    t[4] = items
    return t


def refuse_stmt(t):
    error(REFUSED[t[1]], t)


REFUSED = {"nonlocal": "nonlocal is not supported yet (a nested function sees no enclosing locals)",
           "yield": YIELD,
           "with": "the with statement is not supported yet",
           "async": "async functions and loops are not supported",
           "else": "'else' must follow an if, for, while or try block",
           "elif": "'elif' must follow an if block",
           "except": "'except' must follow a try block",
           "finally": "'finally' must follow a try block"}


def colon(head):
    # the ":" that ends the header of compound statement head
    if key != ":":
        unexpected("':' after the '" + head[1] + "' line")
    advance()


def if_stmt(t):
    c = expression(0)
    colon(t)
    b = block(t)
    items = [["elif", "elif", t[2], t[3], [c, b]]]
    while key == "elif":
        p = tok
        advance()
        c = expression(0)
        colon(p)
        b = block(p)
        items.append(["elif", "elif", p[2], p[3], [c, b]])
    if key == "else":
        p = tok
        advance()
        colon(p)
        items.append(["else", "else", p[2], p[3], [block(p)]])
    t[0] = "if"
    t[4] = items
    return t


def else_block(items):
    # the else of a loop, if there is one
    if key == "else":
        p = tok
        advance()
        colon(p)
        items.append(block(p))


def while_stmt(t):
    items = [expression(0)]
    colon(t)
    items.append(block(t))
    else_block(items)
    t[0] = "while"
    t[4] = items
    return t


def target_list():
    # the targets of a for or a comprehension, up to "in"
    first = expression(COMPARE)
    if key == ",":
        first = tuple_rest(first, COMPARE)
    target(first)
    return first


def for_stmt(t):
    items = [target_list()]
    expect_word("in")
    items.append(tuple_expr())
    colon(t)
    items.append(block(t))
    else_block(items)
    t[0] = "for"
    t[4] = items
    return t


def try_stmt(t):
    # The try body, its except clauses ([type or None, block], with the
    # name after 'as' third), then else and finally nodes, each holding its
    # block; a bare except is the type None.
    colon(t)
    items = [block(t)]
    if key != "except" and key != "finally":
        error("expected 'except' or 'finally' after the try block", tok)
    bare = None
    while key == "except":
        p = tok
        advance()
        if bare is not None:
            error("default 'except:' must be last", bare)
        name = None
        if key == ":":
            bare = p
            x = ["symbol", "None", p[2], p[3], None]
        else:
            x = expression(0)
            if key == "as":
                advance()
                name = need_name("a name after 'as'")
        colon(p)
        clause = [x, block(p)]
        if name is not None:
            clause.append(name)
        items.append(["except", "except", p[2], p[3], clause])
    for word in ["else", "finally"]:
        if key == word:
            p = tok
            if word == "else" and len(items) == 1:
                error("'else' must follow an if, for, while or try block", p)
            advance()
            colon(p)
            items.append([word, word, p[2], p[3], [block(p)]])
    t[0] = "try"
    t[4] = items
    return t


def param_list(open, end):
    # The parameters of a def or lambda, up to end: names, then names with
    # constant defaults (as "=" nodes), then one *name (an "args" node).
    params = []
    seen = {}
    default = 0
    star = None
    while key != end:
        if key == "*":
            p = tok
            advance()
            if key != "name":
                error("keyword-only parameters (after a bare *) are not supported yet", p)
            if star is not None:
                error("only one *name parameter is allowed", p)
            star = ["args", "*", p[2], p[3], [param_name(seen, end)]]
            params.append(star)
        elif key == "**":
            error("keyword parameters (**name) are not supported yet: velkor has no keyword "
                  "arguments", tok)
        elif key == "/" and len(params) > 0:
            # positional-only parameters are all velkor has
            advance()
        else:
            n = param_name(seen, end)
            if star is not None:
                error("keyword-only parameters (after *name) are not supported yet", n)
            if key == "=":
                eq = tok
                advance()
                d = expression(0)
                if not (d[0] == "number" or d[0] == "string" or
                        (d[0] == "symbol" and d[1] in CONSTANTS)):
                    error("a default value must be a constant (a number, a string, None, True "
                          "or False) for now: Python evaluates it once, when the function is "
                          "defined", d)
                params.append(["symbol", "=", eq[2], eq[3], [n, d]])
                default = 1
            elif default:
                error("a parameter without a default follows one with a default", n)
            else:
                params.append(n)
        separator(end)
    return ["symbol", "():", open[2], open[3], params]


def param_name(seen, end):
    n = need_name("a parameter name")
    if n[1] in seen:
        error("duplicate parameter '" + n[1] + "'", n)
    seen[n[1]] = 1
    if key == ":" and end != ":":
        error(ANNOTATIONS, tok)
    return n


def def_stmt(t):
    name = need_name("a function name after 'def'")
    if key != "(":
        error("expected '(' after the function name", tok)
    advance()
    params = param_list(t, ")")
    advance()
    if key == "->":
        error(ANNOTATIONS, tok)
    colon(t)
    t[0] = "def"
    t[4] = [name, params, block(t)]
    return t


def class_stmt(t):
    head = need_name("a class name after 'class'")
    if key == "(":
        p = tok
        advance()
        if key != ")":
            base = expression(0)
            if key == "=":
                error("class keywords (metaclass=...) are not supported", tok)
            if key == ",":
                error("a class with several bases is not supported yet", tok)
            head = ["call", "$", p[2], p[3], [head, base]]
        expect(")")
    colon(t)
    body = block(t)
    methods = [body]
    if body[0] == "statements":
        methods = body[4]
    t[0] = "class"
    t[4] = [head, ["methods", "methods", body[2], body[3], methods]]
    return t


def decorated_stmt(t):
    # one or more "@ expression" lines, then the def or class they apply to
    items = []
    while 1:
        items.append(expression(0))
        if key != "nl":
            unexpected("the end of the line after the decorator")
        while key == "nl":
            advance()
        if key != "@":
            break
        advance()
    d = tok
    if key == "def":
        advance()
        items.append(def_stmt(d))
    elif key == "class":
        advance()
        items.append(class_stmt(d))
    else:
        unexpected("'def' or 'class' after the decorator")
    return ["decorated", "@", t[2], t[3], items]


# Expressions


def itself(t, e):
    return t


def infix_led(t, left, e):
    t[4] = [left, expression(e["bp"])]
    return t


def refuse_led(t, left, e):
    error(e["refuse"], t)


def compare_led(t, left, e):
    # a comparison, or a chain of them: a < b <= c is one "compare" node
    # over the operands, its operators in val
    op = compare_op(t)
    right = expression(COMPARE)
    if key not in COMPARISONS:
        t[1] = op
        t[4] = [left, right]
        return t
    ops = [op]
    items = [left, right]
    while key in COMPARISONS:
        c = tok
        advance()
        ops.append(compare_op(c))
        items.append(expression(COMPARE))
    return ["compare", " ".join(ops), t[2], t[3], items]


def compare_op(t):
    # the operator of comparison token t, taking the "not" of "is not" and
    # the "in" of "not in"
    if t[1] == "not":
        if key != "in":
            error("expected 'in' after 'not'", tok)
        advance()
        return "notin"
    if t[1] == "is" and key == "not":
        advance()
        return "isnot"
    return t[1]


def ifexp_led(t, left, e):
    c = expression(IFEXP)
    if key != "else":
        unexpected("'else' in the conditional expression")
    advance()
    return ["ifexp", "if", t[2], t[3], [c, left, expression(IFEXP - 1)]]


def call_led(t, left, e):
    items = [left]
    while key != ")":
        if key == "*":
            p = tok
            advance()
            items.append(["args", "*", p[2], p[3], [expression(0)]])
        elif key == "**":
            error("keyword arguments (**x) are not supported yet", tok)
        else:
            a = expression(0)
            if key == "=" and a[0] == "name":
                error("keyword arguments (name=value) are not supported yet", a)
            if key == "for":
                error(GENERATOR, tok)
            items.append(a)
        separator(")")
    advance()
    return ["call", "$", t[2], t[3], items]


def separator(end):
    # the comma after an item of a list that end closes
    if key == ",":
        advance()
    elif key != end:
        unexpected("',' or '" + end + "'")


def get_led(t, left, e):
    # a subscript: an index, or a slice whose missing bounds are None
    # symbols where their ":" or "]" stands
    if key == "]":
        error("expected an index between '[' and ']'", tok)
    if key == ":":
        parts = [["symbol", "None", tok[2], tok[3], None]]
    else:
        parts = [expression(0)]
    while key == ":":
        advance()
        if key == ":" or key == "]":
            parts.append(["symbol", "None", tok[2], tok[3], None])
        elif len(parts) == 2:
            error("slices with a step (a[i:j:k]) are not supported yet", tok)
        else:
            parts.append(expression(0))
        if len(parts) == 3 and key == ":":
            unexpected("']'")
    if key == ",":
        error("tuple subscripts (a[i, j]) are not supported yet", tok)
    expect("]")
    if len(parts) == 1:
        return ["get", ".", t[2], t[3], [left, parts[0]]]
    return ["get", ".", t[2], t[3], [left, ["slice", ":", t[2], t[3], parts]]]


def dot_led(t, left, e):
    r = need_name("an attribute name after '.'")
    r[0] = "string"
    t[0] = "get"
    t[4] = [left, r]
    return t


def prefix_nud(t, e):
    t[4] = [expression(e["bp"])]
    return t


def prefix_neg(t, e):
    r = expression(UNARY)
    # a literal takes the sign into its text, so that no digit is lost
    if r[0] == "number":
        if r[1][0] == "-":
            r[1] = r[1][1:]
        else:
            r[1] = "-" + r[1]
        return r
    t[4] = [["number", "0", t[2], t[3], None], r]
    return t


def prefix_pos(t, e):
    # +x is x - 0: the number itself, and an error for what is no number
    r = expression(UNARY)
    if r[0] == "number":
        return r
    t[1] = "-"
    t[4] = [r, ["number", "0", t[2], t[3], None]]
    return t


def name_nud(t, e):
    # assert is a statement, and elsewhere the builtin function of that name
    t[0] = "name"
    return t


def star_nud(t, e):
    return ["args", "*", t[2], t[3], [expression(0)]]


def refuse_nud(t, e):
    error(e["refuse"], t)


def lambda_nud(t, e):
    params = param_list(t, ":")
    advance()
    return ["lambda", "lambda", t[2], t[3], [params, expression(0)]]


def paren_nud(t, e):
    # parentheses opened one right after the other are counted here rather
    # than parsed by recursion, so they nest without limit
    opens = [t]
    while key == "(":
        opens.append(tok)
        advance()
    if key == ")":
        error("the empty tuple () is not supported yet", opens[len(opens) - 1])
    if key == "yield":
        error(YIELD, tok)
    r = expression(0)
    k = len(opens)
    while 1:
        r = paren_rest(r)
        k = k - 1
        if k == 0:
            return r
        # what the expression that began at the closed parenthesis does next
        while 0 < lbp:
            t = tok
            e = ent
            advance()
            r = e["led"](t, r, e)


def paren_rest(first):
    # what follows the first expression inside parentheses, to the ")"
    if key == "for":
        error(GENERATOR, tok)
    if key == ",":
        first = tuple_rest(first, 0)
    expect(")")
    return first


def list_nud(t, e):
    items = []
    if key != "]":
        items.append(display_item())
        if key == "for":
            items = comprehension(items)
            expect("]")
            return ["comp", "[]", t[2], t[3], items]
        while key == ",":
            advance()
            if key == "]":
                break
            items.append(display_item())
    expect("]")
    return ["list", "[]", t[2], t[3], items]


def display_item():
    x = expression(0)
    if x[0] == "args":
        error("unpacking (*x) in a display is not supported yet", x)
    return x


def comprehension(items):
    # items (the element, or key and value) followed by the clauses: "for"
    # nodes [targets, iterable] and "if" nodes [condition], in order
    while key == "for" or key == "if":
        p = tok
        advance()
        if p[1] == "for":
            x = target_list()
            expect_word("in")
            items.append(["for", "for", p[2], p[3], [x, expression(IFEXP)]])
        else:
            items.append(["if", "if", p[2], p[3], [expression(IFEXP)]])
    return items


def dict_nud(t, e):
    items = []
    while key != "}":
        if key == "**":
            error("dictionary unpacking ({**d}) is not supported yet", tok)
        k = display_item()
        if key != ":":
            if len(items) == 0 and (key == "," or key == "}" or key == "for"):
                error("sets are not supported yet", t)
            unexpected("':'")
        advance()
        items.append(k)
        items.append(display_item())
        if key == "for" and len(items) == 2:
            items = comprehension(items)
            expect("}")
            return ["dcomp", "{}", t[2], t[3], items]
        separator("}")
    advance()
    return ["dict", "{}", t[2], t[3], items]


def entry(lbp, nud, led, bp):
    # the binding entry of a token; bp is what its nud or led parses at
    e = {"lbp": lbp, "bp": bp}
    if nud is not None:
        e["nud"] = nud
    if led is not None:
        e["led"] = led
    return e


def refused(lbp, nud, led, message):
    e = entry(lbp, nud, led, 0)
    e["refuse"] = message
    return e


BIND = {
    "or": entry(OR, None, infix_led, OR),
    "and": entry(AND, None, infix_led, AND),
    "|": entry(BITOR, None, infix_led, BITOR),
    "^": entry(BITXOR, None, infix_led, BITXOR),
    "&": entry(BITAND, None, infix_led, BITAND),
    "<<": entry(SHIFT, None, infix_led, SHIFT),
    ">>": entry(SHIFT, None, infix_led, SHIFT),
    "+": entry(SUM, prefix_pos, infix_led, SUM),
    "-": entry(SUM, prefix_neg, infix_led, SUM),
    "*": entry(TERM, star_nud, infix_led, TERM),
    "/": entry(TERM, None, infix_led, TERM),
    "%": entry(TERM, None, infix_led, TERM),
    "//": refused(TERM, None, refuse_led, FLOOR),
    "@": refused(TERM, None, refuse_led, MATMUL),
    "~": entry(0, prefix_nud, None, UNARY),
    "**": entry(POWER, None, infix_led, UNARY - 1),
    "if": entry(IFEXP, None, ifexp_led, 0),
    "(": entry(PRIMARY, paren_nud, call_led, 0),
    "[": entry(PRIMARY, list_nud, get_led, 0),
    ".": entry(PRIMARY, None, dot_led, 0),
    "{": entry(0, dict_nud, None, 0),
    "lambda": entry(0, lambda_nud, None, 0),
    "assert": entry(0, name_nud, None, 0),
    ":=": refused(IFEXP, None, refuse_led, WALRUS),
    "yield": refused(0, refuse_nud, None, YIELD),
    "await": refused(0, refuse_nud, None, "await is not supported")}
# filled by calls, so that the module body has no loop (see tokenize)
tokenize.mark(COMPARISONS, BIND, entry(COMPARE, None, compare_led, COMPARE))
BIND["not"] = entry(COMPARE, prefix_nud, compare_led, NOT)
tokenize.mark(["name", "number", "string", "True", "False", "None"], BIND, entry(0, itself, None, 0))
# what ends an expression and starts none
END = {"lbp": 0}
tokenize.mark([")", "]", "}", ",", ":", ";", "=", "->", "nl", "eof", "indent", "dedent", "else",
               "elif", "for", "as", "from", "import", "def", "class", "return", "pass", "break",
               "continue", "raise", "global", "nonlocal", "del", "try", "except", "finally",
               "while", "with", "async"], BIND, END)
tokenize.mark(AUGMENTED, BIND, END)

# statements by their first token
COMPOUND = {"if": if_stmt, "while": while_stmt, "for": for_stmt, "try": try_stmt,
            "def": def_stmt, "class": class_stmt, "@": decorated_stmt, "with": refuse_stmt,
            "async": refuse_stmt, "else": refuse_stmt, "elif": refuse_stmt,
            "except": refuse_stmt, "finally": refuse_stmt}
SIMPLE = {"return": return_stmt, "raise": raise_stmt, "pass": itself_stmt,
          "break": itself_stmt, "continue": itself_stmt, "global": global_stmt,
          "nonlocal": refuse_stmt, "del": del_stmt, "import": import_stmt, "from": from_stmt,
          "assert": assert_stmt, "yield": refuse_stmt}
