# Primes, factorisations, totients, and big integers as base-10000 limb lists.

BASE = 10000

def idiv(a, b):
    return int((a - a % b) / b)

def sieve(limit):
    is_prime = []
    for i in range(limit + 1):
        is_prime.append(1)
    p = 2
    while p * p <= limit:
        if is_prime[p]:
            for m in range(p * p, limit + 1, p):
                is_prime[m] = 0
        p = p + 1
    primes = []
    for i in range(2, limit + 1):
        if is_prime[i]:
            primes.append(i)
    return primes

def factor(n):
    parts = []
    d = 2
    while d * d <= n:
        e = 0
        while n % d == 0:
            n = idiv(n, d)
            e = e + 1
        if e == 1:
            parts.append(str(d))
        elif e > 1:
            parts.append(str(d) + "^" + str(e))
        d = d + 1 + int(d > 2)
    if n > 1:
        parts.append(str(n))
    return " * ".join(parts)

def totient(n):
    result = n
    d = 2
    while d * d <= n:
        if n % d == 0:
            while n % d == 0:
                n = idiv(n, d)
            result = result - idiv(result, d)
        d = d + 1
    if n > 1:
        result = result - idiv(result, n)
    return result

def big(n):
    limbs = []
    while n > 0:
        limbs.append(n % BASE)
        n = idiv(n, BASE)
    return limbs

def big_add(a, b):
    out = []
    carry = 0
    for i in range(max(len(a), len(b))):
        s = carry
        if i < len(a):
            s = s + a[i]
        if i < len(b):
            s = s + b[i]
        out.append(s % BASE)
        carry = idiv(s, BASE)
    if carry > 0:
        out.append(carry)
    return out

def big_mul(a, b):
    if len(a) == 0 or len(b) == 0:
        return []
    out = []
    for i in range(len(a) + len(b)):
        out.append(0)
    for i in range(len(a)):
        carry = 0
        for j in range(len(b)):
            t = out[i + j] + a[i] * b[j] + carry
            out[i + j] = t % BASE
            carry = idiv(t, BASE)
        k = i + len(b)
        while carry > 0:
            t = out[k] + carry
            out[k] = t % BASE
            carry = idiv(t, BASE)
            k = k + 1
    while len(out) > 0 and out[len(out) - 1] == 0:
        out.pop()
    return out

def big_divmod_small(a, d):
    out = []
    rem = 0
    for i in range(len(a) - 1, -1, -1):
        cur = rem * BASE + a[i]
        out.append(idiv(cur, d))
        rem = cur % d
    q = [out[len(out) - 1 - i] for i in range(len(out))]
    while len(q) > 0 and q[len(q) - 1] == 0:
        q.pop()
    return q, rem

def big_str(a):
    if len(a) == 0:
        return "0"
    text = str(a[len(a) - 1])
    for i in range(len(a) - 2, -1, -1):
        text = text + str(BASE + a[i])[1:]
    return text

def main():
    primes = sieve(200)
    print("primes below 200:", len(primes), "last", primes[len(primes) - 1])
    print(" ".join([str(p) for p in primes[:25]]))
    for n in [1, 2, 12, 97, 360, 1001, 65536, 999983, 600851475143]:
        print("factor", n, "=", factor(n), "phi", totient(n))
    twins = []
    for i in range(1, len(primes)):
        if primes[i] - primes[i - 1] == 2:
            twins.append(str(primes[i - 1]) + "/" + str(primes[i]))
    print("twins", " ".join(twins[:8]))
    fact = big(1)
    for i in range(2, 51):
        fact = big_mul(fact, big(i))
    print("50! =", big_str(fact))
    pow2 = big(1)
    for i in range(200):
        pow2 = big_add(pow2, pow2)
    print("2^200 =", big_str(pow2))
    a = big(0)
    b = big(1)
    for i in range(300):
        a, b = b, big_add(a, b)
    print("fib 300 =", big_str(a))
    primorial = big(1)
    for p in primes[:30]:
        primorial = big_mul(primorial, big(p))
    print("primorial 30 =", big_str(primorial))
    q, r = big_divmod_small(fact, 9973)
    print("50! / 9973 =", big_str(q), "rem", r)
    print("length of 50!", len(big_str(fact)), "zero times it", big_str(big_mul(big(0), fact)))

main()
