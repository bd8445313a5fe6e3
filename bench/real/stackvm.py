# A small interpreter: an assembler turns program text into instructions with resolved
# labels, and a stack machine runs them with an if/elif dispatch over the opcode names.
SOURCE = """
    push 1
    store n
    push 0
    store total
loop:
    load n
    push LIMIT
    lt
    jz done
    load n
    store x
    push 0
    store steps
collatz:
    load x
    push 1
    eq
    jnz counted
    load x
    push 2
    mod
    jz even
    load x
    push 3
    mul
    push 1
    add
    store x
    jmp next
even:
    load x
    push 2
    div
    store x
next:
    load steps
    push 1
    add
    store steps
    jmp collatz
counted:
    load total
    load steps
    add
    store total
    load n
    push 1
    add
    store n
    jmp loop
done:
    load total
    print
    halt
"""


def assemble(text, limit):
    labels = {}
    lines = []
    for raw in text.split("\n"):
        line = raw.strip()
        if line == "":
            continue
        if line[len(line) - 1] == ":":
            labels[line[:len(line) - 1]] = len(lines)
        else:
            lines.append(line)
    code = []
    for line in lines:
        parts = line.split(" ")
        op = parts[0]
        arg = None
        if len(parts) > 1:
            word = parts[1]
            if word == "LIMIT":
                arg = limit
            elif word in labels:
                arg = labels[word]
            elif "0" <= word[0] and word[0] <= "9":
                arg = int(word)
            else:
                arg = word
        code.append([op, arg])
    return code


def run(code, out):
    stack = []
    env = {}
    pc = 0
    executed = 0
    while True:
        op, arg = code[pc]
        pc += 1
        executed += 1
        if op == "push":
            stack.append(arg)
        elif op == "load":
            stack.append(env[arg])
        elif op == "store":
            env[arg] = stack.pop()
        elif op == "add":
            b = stack.pop()
            stack.append(stack.pop() + b)
        elif op == "mul":
            b = stack.pop()
            stack.append(stack.pop() * b)
        elif op == "div":
            b = stack.pop()
            stack.append(int(stack.pop() / b))
        elif op == "mod":
            b = stack.pop()
            stack.append(stack.pop() % b)
        elif op == "lt":
            b = stack.pop()
            stack.append(1 if stack.pop() < b else 0)
        elif op == "eq":
            b = stack.pop()
            stack.append(1 if stack.pop() == b else 0)
        elif op == "jz":
            if stack.pop() == 0:
                pc = arg
        elif op == "jnz":
            if stack.pop() != 0:
                pc = arg
        elif op == "jmp":
            pc = arg
        elif op == "print":
            out.append(stack.pop())
        elif op == "halt":
            return executed
        else:
            assert False, "unknown opcode " + op


code = assemble(SOURCE, 6000)
out = []
executed = run(code, out)
print("instructions", len(code), "executed", executed)
print("result", out[0])
