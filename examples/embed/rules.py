# Pricing rules a host program loads once and calls for every order.
# `loyalty` is not defined here: the host registers it as a native function.


def price(order):
    total = order["quantity"] * order["unit"]
    if order["quantity"] >= 10:
        total = total * 0.9
    return total - loyalty(order["customer"])


def runaway(order):
    # A rule with a bug: it never ends. The host's step budget stops it.
    n = 0
    while n >= 0:
        n = n + 1
    return n
