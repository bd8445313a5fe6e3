# Dictionary-heavy data processing: generated sales records (dictionaries) grouped by
# region and by product, counted, totalled, and joined against a table of prices.
REGIONS = ["north", "south", "east", "west", "centre"]
PRODUCTS = ["p" + str(i) for i in range(40)]


def make_records(n):
    seed = 99
    out = []
    for i in range(n):
        seed = (seed * 48271) % 2147483647
        region = REGIONS[seed % 5]
        seed = (seed * 48271) % 2147483647
        product = PRODUCTS[seed % 40]
        seed = (seed * 48271) % 2147483647
        out.append({"id": i, "region": region, "product": product,
                    "qty": 1 + seed % 20, "day": seed % 365})
    return out


def group_by(records, field):
    groups = {}
    for r in records:
        k = r[field]
        if k in groups:
            groups[k].append(r)
        else:
            groups[k] = [r]
    return groups


def totals(groups, prices):
    out = {}
    for k in groups:
        qty = 0
        value = 0
        for r in groups[k]:
            qty += r["qty"]
            value += r["qty"] * prices[r["product"]]
        out[k] = {"count": len(groups[k]), "qty": qty, "value": value}
    return out


def pair_counts(records):
    counts = {}
    for r in records:
        key = r["region"] + "/" + r["product"]
        if key in counts:
            counts[key] += 1
        else:
            counts[key] = 1
    return counts


prices = {}
for i in range(40):
    prices[PRODUCTS[i]] = 3 + i * 7 % 23
records = make_records(300000)
by_region = totals(group_by(records, "region"), prices)
by_product = totals(group_by(records, "product"), prices)
pairs = pair_counts(records)
months = {}
for r in records:
    m = int(r["day"] / 31)
    if m in months:
        months[m] += r["qty"]
    else:
        months[m] = r["qty"]
for k in REGIONS:
    t = by_region[k]
    print(k, t["count"], t["qty"], t["value"])
best = ""
best_value = -1
for k in by_product:
    if by_product[k]["value"] > best_value:
        best = k
        best_value = by_product[k]["value"]
print("best", best, best_value)
busiest = ""
most = 0
for k in pairs:
    if pairs[k] > most:
        busiest = k
        most = pairs[k]
print("pairs", len(pairs), busiest, most)
print("months", " ".join([str(m) + ":" + str(months[m]) for m in range(12)]))
