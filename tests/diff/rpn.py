# An integer calculator: infix text is tokenized, converted to reverse
# Polish notation with the shunting-yard method and run on a stack machine.

PREC = {"+": 1, "-": 1, "*": 2, "/": 2, "%": 2, "^": 3, "neg": 4}

def tdiv(a, b):
    # quotient truncated toward zero, computed on magnitudes
    q = int((abs(a) - abs(a) % abs(b)) / abs(b))
    if (a < 0) != (b < 0):
        return 0 - q
    return q

class Stack:
    def __init__(self):
        self.items = []
    def push(self, v):
        self.items.append(v)
    def pop(self):
        return self.items.pop()
    def top(self):
        return self.items[len(self.items) - 1]
    def empty(self):
        return len(self.items) == 0

def tokens_of(src):
    out = []
    i = 0
    while i < len(src):
        c = src[i]
        if c >= "0" and c <= "9":
            j = i
            while j < len(src) and src[j] >= "0" and src[j] <= "9":
                j = j + 1
            out.append(src[i:j])
            i = j
        elif (c >= "a" and c <= "z") or c == "_":
            j = i
            while j < len(src) and ((src[j] >= "a" and src[j] <= "z") or src[j] == "_"):
                j = j + 1
            out.append(src[i:j])
            i = j
        else:
            if c != " ":
                out.append(c)
            i = i + 1
    return out

def to_rpn(tokens):
    out = []
    ops = Stack()
    prev = "("
    for t in tokens:
        if t == "(":
            ops.push(t)
        elif t == ")":
            while not ops.empty() and ops.top() != "(":
                out.append(ops.pop())
            if ops.empty():
                return ["error: unbalanced )"]
            ops.pop()
        elif t in PREC:
            if t == "-" and (prev in PREC or prev == "("):
                t = "neg"
            # "^" and negation group to the right, the others to the left
            while not ops.empty() and ops.top() != "(" and (PREC[ops.top()] > PREC[t] or (PREC[ops.top()] == PREC[t] and t != "^" and t != "neg")):
                out.append(ops.pop())
            ops.push(t)
        else:
            out.append(t)
        prev = t
    while not ops.empty():
        if ops.top() == "(":
            return ["error: unbalanced ("]
        out.append(ops.pop())
    return out

class Machine:
    def __init__(self):
        self.vars = {}

    def apply(self, op, a, b):
        if op == "+":
            return a + b
        if op == "-":
            return a - b
        if op == "*":
            return a * b
        if op == "^":
            r = 1
            for i in range(b):
                r = r * a
            return r
        if b == 0:
            return None
        if op == "/":
            return tdiv(a, b)
        return a - b * tdiv(a, b)

    def run(self, rpn):
        if len(rpn) > 0 and rpn[0][:5] == "error":
            return rpn[0]
        st = Stack()
        for t in rpn:
            if t == "neg":
                if st.empty():
                    return "error: stack underflow"
                st.push(0 - st.pop())
            elif t in PREC:
                if len(st.items) < 2:
                    return "error: stack underflow"
                b = st.pop()
                a = st.pop()
                r = self.apply(t, a, b)
                if r == None:
                    return "error: division by zero"
                st.push(r)
            elif t[0] >= "0" and t[0] <= "9":
                st.push(int(t))
            elif t in self.vars:
                st.push(self.vars[t])
            else:
                return "error: unknown name " + t
        if len(st.items) != 1:
            return "error: " + str(len(st.items)) + " values left"
        return st.pop()

    def line(self, src):
        target = ""
        if "=" in src:
            parts = src.split("=")
            target = parts[0].strip()
            src = parts[1]
        rpn = to_rpn(tokens_of(src))
        result = self.run(rpn)
        if target != "" and str(result) != result:
            self.vars[target] = result
            return target + " := " + str(result)
        return " ".join(rpn) + "  =>  " + str(result)

def main():
    m = Machine()
    lines = ["1 + 2 * 3", "(1 + 2) * 3", "2 ^ 3 ^ 2", "100 / 7 % 4", "-7 / 2", "7 / -2", "-7 % 3",
             "7 % -3", "- - 4 + -(2 * 3)", "x = 6 * 7", "y = x - 50", "x * y / (x + y)", "(1 + 2",
             "1 + 2)", "4 / (2 - 2)", "3 +", "z + 1", "2 ^ 10 - 24 * (3 + 7) / 5", "1 2",
             "total = x + y + 1000", "total % 97 * 2 ^ 2"]
    for src in lines:
        print(src, "|", m.line(src))

main()
