# handlers: any value can be raised and every handler catches every error;
# bare raise re-raises; errors of builtins and operators are caught like
# raised values; a handler deeper in the call chain wins
from testlib import *

caught = []
for v in ["text", 42, None, [1], {"k": 1}, print]:
    try:
        raise v
        caught.append("not reached")
    except:
        caught.append(1)
print(len(caught), show(caught))
# expect: 6 1 1 1 1 1 1

# the handler of the innermost active try takes the error, three calls down
def level3():
    raise "deep"
def level2():
    level3()
    return "not reached"
def level1():
    r = "old"
    try:
        r = level2()
    except:
        return "caught at level1 with r=" + r
print(level1())
# expect: caught at level1 with r=old

def inner_handles():
    try:
        level3()
    except:
        return "inner"
def outer():
    try:
        return inner_handles()
    except:
        return "outer"
print(outer())
# expect: inner

# a bare raise in a handler passes the error on to the next handler
def rethrow():
    try:
        raise "first"
    except:
        raise
def catch_rethrow():
    try:
        rethrow()
    except:
        return "re-raised and caught"
print(catch_rethrow())
# expect: re-raised and caught

# an error inside a handler goes to the enclosing handler
def in_handler():
    try:
        try:
            raise "a"
        except:
            raise "b"
    except:
        return "enclosing"
print(in_handler())
# expect: enclosing

# errors raised by builtins, operators and item access
def fails(src):
    g = {}
    try:
        exec(compile(src, "snippet.py"), g)
    except:
        return 1
    return 0
snippets = ["x = 1 + 'a'", "x = [1][5]", "x = {}['k']", "x = len(3)",
    "x = 'abc'[3]", "x = int('12')", "x = ord('ab')", "x = undefined",
    "x = None.attr", "x = [1, 2]", "assert(0)", "assert(1)",
    "x = 5 % 0", "x = 'a' < 1"]
print(show([fails(s) for s in snippets]))
# expect: 1 1 1 1 1 0 1 1 1 0 1 0 1 0
# calling a value that is not callable raises, printing nothing
print(fails("'not callable'(1)"))
# expect: 1

# a handler is re-armed each time its try runs
count = 0
for i in range(3):
    try:
        if i != 1:
            raise i
        count = count + 10
    except:
        count = count + 1
print(count)
# expect: 12

# code after a caught error continues normally; except Exception: is the
# handler that catches everything, as except: is
def after_error():
    out = []
    try:
        raise "x"
    except Exception:
        out.append("caught")
    out.append("after")
    return out
print(show(after_error()))
# expect: caught after
