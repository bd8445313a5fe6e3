# functions: results, defaults evaluated at every call, parameter order,
# *args and **kw, functions as values, recursion and its limit
from testlib import *

def nothing():
    pass
def bare():
    return
def pair():
    return 1, 2
print(nothing(), bare(), show(pair()))
# expect: None None 1 2

made = [0]
def make():
    made[0] = made[0] + 1
    return made[0]
# the default is evaluated at every call, also when the argument is given
def h(a, b=make()):
    return b
print(h(1), h(1), h(1, "given"), made[0])
# expect: 1 2 given 3
def fresh(x, acc=[]):
    acc.append(x)
    return acc
print(len(fresh(1)), len(fresh(2)), len(fresh(3, [0, 0])))
# expect: 1 1 3
# plain parameters take arguments first, then those with defaults, then
# *args, then **kw, whatever their order in the source
def order(a=1, b=2, *rest, c):
    return [c, a, b, len(rest)]
print(show(order(5)), show(order(5, 6)), show(order(5, 6, 7, 8, 9)))
# expect: 5 1 2 0 5 6 2 0 5 6 7 2
# extra arguments are ignored
def one(a):
    return a
print(one(1, 2, 3))
# expect: 1
def va(*a):
    return len(a)
print(va(), va(1), va(*[1, 2, 3]), va(1, *[]))
# expect: 0 1 3 1
# **kw receives a new dictionary: the caller's stays unchanged
def mod(**k):
    k["new"] = 1
    return len(k)
src = {"a": 1}
print(mod(**src), mod(**src, b=2), "new" in src, len(src))
# expect: 2 3 0 1
def kwonly(**k):
    return k
r = kwonly(x=1, y="two")
print(len(r), r["x"], r["y"], len(kwonly()))
# expect: 2 1 two 0

# functions are values: stored, passed and returned
def twice(f, x):
    return f(f(x))
def inc(x):
    return x + 1
table = {"inc": inc, "list": [inc, twice]}
print(twice(inc, 1), table["inc"](10), table["list"][1](table["list"][0], 0))
# expect: 3 11 2
def adder():
    def add(a, b):
        return a + b
    return add
print(adder()(2, 3), istype(adder(), "fnc"), adder() == adder())
# expect: 5 1 0

# a function reads globals when it runs, so later definitions are seen
def use_later():
    return later_value + later_function()
later_value = 40
def later_function():
    return 2
print(use_later())
# expect: 42

# recursion
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
def fact(n):
    if n <= 1:
        return 1
    return n * fact(n - 1)
def is_even(n):
    if n == 0:
        return 1
    return is_odd(n - 1)
def is_odd(n):
    if n == 0:
        return 0
    return is_even(n - 1)
print(fib(20), fact(20), is_even(100), is_odd(7))
# expect: 6765 2432902008176640000 1 1
def depth(n):
    if n == 0:
        return 0
    return 1 + depth(n - 1)
print(depth(200))
# expect: 200
def forever(n):
    return forever(n + 1)
try:
    forever(0)
except:
    print("endless recursion is caught")
# expect: endless recursion is caught
print(depth(200), fib(10))
# expect: 200 55
