# Module random's sampling and distributions from fixed seeds, each draw
# printed as a whole number (scaled by 2**40) so both languages print it
# alike: the same seed must give the same draws, step for step.
import random


def ints(xs):
    return " ".join([str(int(x)) for x in xs])


def scaled(xs):
    return " ".join([str(int(x * 2 ** 40)) for x in xs])


for seed in [0, 1, 42, 2 ** 40 + 3]:
    random.seed(seed)
    print("sample", ints(random.sample([i for i in range(10)], 10)), ints(random.sample([i for i in range(100)], 7)))
    print("sample", ints(random.sample([i for i in range(1000)], 30)), "".join(random.sample("abcdefgh", 3)), len(random.sample([1, 2], 0)))
    print("choices", ints(random.choices([i for i in range(50)])), ints(random.choices([1, 2, 3], [1, 0, 5])), ints(random.choices([1, 2, 3], [0.5, 2.5, 0.25])))
    print("gauss", scaled([random.gauss(), random.gauss(), random.gauss(10, 2), random.gauss(0, 1)]))
    random.gauss()
    random.seed(seed)
    print("gauss again", scaled([random.gauss()]))
    print("normal", scaled([random.normalvariate(), random.normalvariate(5, 0.5), random.lognormvariate(0, 0.25)]))
    print("expo", scaled([random.expovariate(1), random.expovariate(0.25), random.expovariate(-2)]))
    print("tri", scaled([random.triangular(), random.triangular(2, 5), random.triangular(0, 10, 8), random.triangular(3, 3, 3), random.triangular(10, 0, 1)]))
    print("gamma", scaled([random.gammavariate(0.5, 1), random.gammavariate(1, 2), random.gammavariate(3.5, 0.5)]))
    print("beta", scaled([random.betavariate(0.5, 0.5), random.betavariate(2, 5), random.betavariate(1, 1)]))
    print("vonmises", scaled([random.vonmisesvariate(0, 0), random.vonmisesvariate(1, 4), random.vonmisesvariate(-2, 0.5)]))
    print("pareto", scaled([random.paretovariate(3), random.weibullvariate(1, 1.5), random.weibullvariate(2, 0.5)]))
    print("uniform", scaled([random.uniform(1, 2), random.uniform(-5, 5)]))
