# Module random from several seeds: whole seeds of every size, negative and
# fractional ones; each draw printed as a whole number so both languages
# print it alike (random() scaled by 2**53 is exact).
import random


def ints(xs):
    return " ".join([str(int(x)) for x in xs])


seeds = [0, 1, 42, -7, 12345678, 2 ** 32 - 1, 2 ** 32, 2 ** 53, 2 ** 64, 3 * 2 ** 100,
         (2 ** 53 - 1) * 2 ** 971, 0.5, -3.25]
for n in range(len(seeds)):
    random.seed(seeds[n])
    print("seed", n)
    print("random", ints([random.random() * 2 ** 53 for i in range(6)]))
    print("bits", ints([random.getrandbits(k) for k in [0, 1, 5, 31, 32, 33, 52, 53]]))
    print("dice", ints([random.randint(1, 6) for i in range(24)]))
    # n just above a power of two: about half the draws are rejected
    print("rejects", ints([random.randint(0, 2 ** 20) for i in range(8)]), ints([random.randrange(3) for i in range(12)]))
    print("wide", ints([random.randint(0, 2 ** 53), random.randint(-2 ** 53, 2 ** 53), random.randrange(-2 ** 53, 2 ** 53)]))
    print("ranges", ints([random.randrange(10), random.randrange(-5, 5), random.randrange(0, 100, 7),
                          random.randrange(100, 0, -3), random.randrange(1, 2 ** 40, 3), random.randint(5, 5), random.randrange(4, None)]))
    print("uniform", ints([random.uniform(0, 8) * 2 ** 50, random.uniform(-4, 4) * 2 ** 50, random.uniform(5, 1) * 2 ** 50]))
    words = ["ant", "bee", "cat", "dog", "eel"]
    print("choice", " ".join([random.choice(words) for i in range(8)]), random.choice("xyz"), random.choice([7]))
    deck = [i for i in range(20)]
    random.shuffle(deck)
    one = [1]
    random.shuffle(one)
    print("shuffle", ints(deck), ints(one), random.getrandbits(32))
