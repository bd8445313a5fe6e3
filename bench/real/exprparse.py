# A recursive-descent parser and evaluator: generated arithmetic expressions with
# variables and calls are tokenised, parsed into trees of lists, and evaluated.
DIGITS = "0123456789"
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def make_expr(seed, depth):
    seed = (seed * 48271) % 2147483647
    if depth == 0 or seed % 5 == 0:
        k = seed % 3
        if k == 0:
            return [seed, str(seed % 97)]
        if k == 1:
            return [seed, "xyzw"[seed % 4]]
        return [seed, str(seed % 13) + "." + str(seed % 10)]
    k = seed % 8
    left = make_expr(seed, depth - 1)
    right = make_expr(left[0], depth - 1)
    seed = right[0]
    if k == 0:
        return [seed, "(" + left[1] + " + " + right[1] + ")"]
    if k == 1:
        return [seed, left[1] + " - " + right[1]]
    if k == 2:
        return [seed, left[1] + " * " + right[1]]
    if k == 3:
        return [seed, "(" + left[1] + ") / (1 + (" + right[1] + ") * (" + right[1] + "))"]
    if k == 4:
        return [seed, "max(" + left[1] + ", " + right[1] + ")"]
    if k == 5:
        return [seed, "-" + left[1]]
    if k == 6:
        return [seed, "(" + left[1] + " - " + right[1] + ") * 2"]
    return [seed, "min(" + left[1] + ", " + right[1] + ", 3)"]


def tokenize(text):
    toks = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == " ":
            i += 1
        elif c in DIGITS:
            j = i
            while j < n and (text[j] in DIGITS or text[j] == "."):
                j += 1
            toks.append(["num", float(text[i:j])])
            i = j
        elif c in LETTERS:
            j = i
            while j < n and text[j] in LETTERS:
                j += 1
            toks.append(["name", text[i:j]])
            i = j
        else:
            toks.append(["op", c])
            i += 1
    toks.append(["end", None])
    return toks


class Parser:
    def __init__(self, toks):
        self.toks = toks
        self.pos = 0

    def peek(self):
        return self.toks[self.pos]

    def take(self):
        t = self.toks[self.pos]
        self.pos += 1
        return t

    def expect(self, op):
        t = self.take()
        assert t[0] == "op" and t[1] == op, "expected " + op

    def expr(self):
        node = self.term()
        while True:
            t = self.peek()
            if t[0] == "op" and (t[1] == "+" or t[1] == "-"):
                self.take()
                node = [t[1], node, self.term()]
            else:
                return node

    def term(self):
        node = self.unary()
        while True:
            t = self.peek()
            if t[0] == "op" and (t[1] == "*" or t[1] == "/"):
                self.take()
                node = [t[1], node, self.unary()]
            else:
                return node

    def unary(self):
        t = self.peek()
        if t[0] == "op" and t[1] == "-":
            self.take()
            return ["neg", self.unary()]
        return self.atom()

    def atom(self):
        t = self.take()
        if t[0] == "num":
            return ["num", t[1]]
        if t[0] == "name":
            if self.peek()[1] == "(":
                self.take()
                args = [self.expr()]
                while self.peek()[1] == ",":
                    self.take()
                    args.append(self.expr())
                self.expect(")")
                return ["call", t[1], args]
            return ["var", t[1]]
        assert t[1] == "(", "unexpected token"
        node = self.expr()
        self.expect(")")
        return node


def evaluate(node, env):
    kind = node[0]
    if kind == "num":
        return node[1]
    if kind == "var":
        return env[node[1]]
    if kind == "neg":
        return -evaluate(node[1], env)
    if kind == "call":
        vals = [evaluate(a, env) for a in node[2]]
        if node[1] == "max":
            return max(*vals)
        return min(*vals)
    a = evaluate(node[1], env)
    b = evaluate(node[2], env)
    if kind == "+":
        return a + b
    if kind == "-":
        return a - b
    if kind == "*":
        return a * b
    return a / b


def count_nodes(node):
    kind = node[0]
    if kind == "num" or kind == "var":
        return 1
    if kind == "neg":
        return 1 + count_nodes(node[1])
    if kind == "call":
        n = 1
        for a in node[2]:
            n += count_nodes(a)
        return n
    return 1 + count_nodes(node[1]) + count_nodes(node[2])


COUNT = 1600
total = 0.0
nodes = 0
chars = 0
seed = 1
for k in range(COUNT):
    made = make_expr(seed, 7)
    seed = made[0]
    tree = Parser(tokenize(made[1])).expr()
    nodes += count_nodes(tree)
    chars += len(made[1])
    for v in range(10):
        env = {"x": v, "y": v * 0.5, "z": 3 - v, "w": 1.25}
        r = evaluate(tree, env)
        if r > 1000000:
            r = 1000000
        if r < -1000000:
            r = -1000000
        total += r
print("expressions", COUNT, "chars", chars, "nodes", nodes)
print("total", int(total * 1000))
