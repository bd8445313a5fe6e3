# Sorting records by a key computed by hand: people sorted by a composite key through
# decorated lists and the built-in sort, and by a hand-written merge sort with a key
# function; both orders are checked against each other.
FIRST = ["ada", "bo", "cy", "di", "ed", "fay", "gus", "hal", "ivy", "jo", "kit", "lu"]
LAST = ["stone", "reed", "marsh", "hill", "ford", "wood", "brook", "dale", "lane"]


class Person:
    def __init__(self, ident, first, last, age, score):
        self.ident = ident
        self.first = first
        self.last = last
        self.age = age
        self.score = score


def make_people(n):
    seed = 4242
    out = []
    for i in range(n):
        seed = (seed * 48271) % 2147483647
        first = FIRST[seed % 12]
        seed = (seed * 48271) % 2147483647
        last = LAST[seed % 9]
        seed = (seed * 48271) % 2147483647
        out.append(Person(i, first, last, 18 + seed % 60, seed % 1000))
    return out


def sort_key(p):
    # Surname, then score descending, then age, then the identity to break ties.
    return [p.last, 1000 - p.score, p.age, p.ident]


def decorated_sort(people):
    deco = [sort_key(p) + [p] for p in people]
    deco.sort()
    return [d[4] for d in deco]


def key_less(a, b):
    for i in range(len(a)):
        if a[i] < b[i]:
            return True
        if a[i] > b[i]:
            return False
    return False


def merge_sort(items, keys):
    if len(items) <= 1:
        return [items, keys]
    mid = int(len(items) / 2)
    left_items, left_keys = merge_sort(items[:mid], keys[:mid])
    right_items, right_keys = merge_sort(items[mid:], keys[mid:])
    out_items = []
    out_keys = []
    i = 0
    j = 0
    while i < len(left_items) and j < len(right_items):
        if key_less(right_keys[j], left_keys[i]):
            out_items.append(right_items[j])
            out_keys.append(right_keys[j])
            j += 1
        else:
            out_items.append(left_items[i])
            out_keys.append(left_keys[i])
            i += 1
    while i < len(left_items):
        out_items.append(left_items[i])
        out_keys.append(left_keys[i])
        i += 1
    while j < len(right_items):
        out_items.append(right_items[j])
        out_keys.append(right_keys[j])
        j += 1
    return [out_items, out_keys]


people = make_people(80000)
by_builtin = decorated_sort(people)
by_merge = merge_sort(people, [sort_key(p) for p in people])[0]
agree = 0
for k in range(len(people)):
    if by_builtin[k].ident == by_merge[k].ident:
        agree += 1
check = 0
for k in range(len(by_builtin)):
    check = (check * 131 + by_builtin[k].ident) % 1000000007
print("agree", agree, "of", len(people))
print("first", by_builtin[0].first, by_builtin[0].last, by_builtin[0].score)
print("last", by_builtin[len(people) - 1].first, by_builtin[len(people) - 1].last)
print("check", check)
