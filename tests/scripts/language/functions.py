# functions: results, constant defaults, parameters by position, *args,
# functions as values, recursion and its limit (defaults that are not
# constants, **kw and keyword-only parameters are compile errors:
# tests/tables/errors.txt and tests/tables/scopes.txt)
from testlib import *

def nothing():
    pass
def bare():
    return
def pair():
    return 1, 2
print(nothing(), bare(), show(pair()))
# expect: None None 1 2

# defaults are constants; arguments fill the parameters in order, then the
# defaults stand for the missing ones, then *rest takes what is left
def h(a, b=-1.5, c="c", d=None, e=True):
    return [a, b, c, d, e]
print(show(h(1)), show(h(1, 2, 3, 4, 0)))
# expect: 1 -1.500000 c None 1 1 2 3 4 0
def order(c, a=1, b=2, *rest):
    return [c, a, b, len(rest)]
print(show(order(5)), show(order(5, 6)), show(order(5, 6, 7, 8, 9)))
# expect: 5 1 2 0 5 6 2 0 5 6 7 2
# a call's count of arguments is checked as Python checks it
def one(a):
    return a
def count_error(f):
    try:
        f()
    except TypeError as e:
        return str(e)
print(count_error(lambda: one(1, 2, 3)))
# expect: one() takes 1 positional argument but 3 were given
print(count_error(lambda: order()))
# expect: order() missing 1 required positional argument: 'c'
print(count_error(lambda: one()), one(7))
# expect: one() missing 1 required positional argument: 'a' 7
def va(*a):
    return len(a)
print(va(), va(1), va(*[1, 2, 3]), va(1, *[]))
# expect: 0 1 3 1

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
