# conditionals: if/elif/else chains, nesting, one-line forms and the truth
# of every kind of value
def grade(n):
    if n >= 90:
        return "A"
    elif n >= 80:
        return "B"
    elif n >= 70:
        return "C"
    else:
        return "F"
print(grade(95), grade(85), grade(70), grade(3))
# expect: A B C F

def no_else(n):
    r = "none"
    if n == 1:
        r = "one"
    elif n == 2:
        r = "two"
    return r
print(no_else(1), no_else(2), no_else(3))
# expect: one two none

def nested(a, b):
    if a:
        if b:
            return "both"
        else:
            return "a only"
    else:
        if b:
            return "b only"
    return "neither"
print(nested(1, 1), nested(1, 0), nested(0, 1), nested(0, 0))
# expect: both a only b only neither

def one_line(x):
    if x: return "yes"
    else: return "no"
print(one_line(1), one_line(0))
# expect: yes no

# only the first true branch runs, and later conditions are not evaluated
tested = []
def t(v):
    tested.append(v)
    return v
if t(0):
    print("never")
elif t(1):
    print("second branch")
elif t(2):
    print("never")
else:
    print("never")
# expect: second branch
print(len(tested))
# expect: 2

def truth(v):
    if v:
        return 1
    return 0
def f():
    pass
values = [None, 0, -0.0, 0.5, float("nan"), "", "0", [], [0], {}, {"k": 0}, f, object()]
print(" ".join([str(truth(v)) for v in values]))
# expect: 0 0 0 1 1 0 1 0 1 0 1 1 0
