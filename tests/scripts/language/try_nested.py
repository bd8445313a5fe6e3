# nested try: the outer handler still protects after the inner try
def nested():
    out = []
    try:
        try:
            out.append(1)
        except:
            out.append(2)
        raise "after inner"
    except:
        out.append(3)
    try:
        try:
            raise "inner"
        except:
            out.append(4)
            raise "from inner handler"
    except:
        out.append(5)
    return out

r = nested()
print(r[0], r[1], r[2], r[3], len(r))
# expect: 1 3 4 5 4

# break and continue out of a try body disarm its handler
def brk():
    out = []
    for i in [1, 2, 3]:
        try:
            if i == 2:
                break
            out.append(i)
        except:
            out.append(-1)
    try:
        undefined_name
    except:
        out.append("outer caught")
    return out
r = brk()
print(len(r), r[0], r[1])
# expect: 2 1 outer caught

def cont():
    n = 0
    for i in [1, 2]:
        try:
            continue
        except:
            n = n + 100
    try:
        raise "x"
    except:
        n = n + 1
    return n
print(cont())
# expect: 1

def stale():
    i = 0
    while i < 3:
        i = i + 1
        try:
            break
        except:
            print("stale handler ran")
    raise "must not be caught here"
try:
    stale()
except:
    print("caught by caller")
# expect: caught by caller

# a loop inside a try: break keeps the try's handler armed
def inloop():
    try:
        for i in [1, 2]:
            break
        raise "still protected"
    except:
        return "ok"
print(inloop())
# expect: ok

# try nested in try inside a loop, break from inner restores outer handler
def deep_break():
    try:
        while 1:
            try:
                break
            except:
                pass
        raise "outer must catch"
    except:
        return "outer caught"
print(deep_break())
# expect: outer caught
