# Lists used as stacks: append and pop at every kind of call site (a method
# call, a bound method kept in a variable, a method of a list held by an
# object, a call whose argument list is passed on), with the values they
# return, a list appended to itself, and pop of an empty list caught.


class Machine:
    def __init__(self):
        self.stack = []

    def push(self, v):
        self.stack.append(v)

    def pop(self):
        return self.stack.pop()


def drain(xs):
    total = 0
    while len(xs) > 0:
        total = total + xs.pop()
    return total


def main():
    xs = []
    results = []
    for i in range(3000):
        results.append(xs.append(i))
    print(len(xs), xs[0], xs[-1], results[0], len(results))
    print(drain(xs), len(xs))
    push = xs.append
    take = xs.pop
    for i in range(10):
        push(i * i)
    print(take(), take(), len(xs))
    m = Machine()
    for word in ["a", "b", "c"]:
        m.push(word)
    print(m.pop() + m.pop() + m.pop(), len(m.stack))
    ys = [1, 2]
    ys.append(ys)
    print(len(ys), len(ys[2]), ys[2][0])
    ys.append(ys.pop())
    print(len(ys), len(ys[-1]), ys[-1][1])
    caught = 0
    for k in range(3):
        try:
            [].pop()
        except Exception:
            caught = caught + 1
    print(caught)
    stack = [0]
    for i in range(1, 2000):
        stack.append(stack.pop() + i)
    print(len(stack), stack[0])


main()
