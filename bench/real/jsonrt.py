# A JSON round trip of a medium document: an inventory of nested objects and lists is
# written with json.dumps, read back with json.loads, changed and written again.
import json


def make_document(n_items):
    seed = 5
    items = []
    for i in range(n_items):
        seed = (seed * 48271) % 2147483647
        tags = []
        for t in range(seed % 4):
            tags.append("tag" + str((seed >> t) % 50))
        items.append({
            "id": i,
            "name": "item \"" + str(i) + "\"\t/ part",
            "price": (seed % 10000) / 4 + 0.125,
            "stock": seed % 300,
            "tags": tags,
            "dims": {"w": seed % 17, "h": seed % 23, "d": None},
        })
    return {"version": 3, "owner": "store \u00e9t\u00e9", "items": items}


def restock(doc):
    n = 0
    for item in doc["items"]:
        if item["stock"] < 20:
            item["stock"] = item["stock"] + 100
            n += 1
    return n


doc = make_document(12000)
size = 0
changed = 0
for round_ in range(8):
    text = json.dumps(doc)
    size += len(text)
    doc = json.loads(text)
    changed += restock(doc)
final = json.dumps(doc)
back = json.loads(final)
stock = 0
value = 0
tags = 0
for item in back["items"]:
    stock += item["stock"]
    value += int(item["price"] * 8) * item["stock"]
    tags += len(item["tags"])
print("bytes", size, len(final))
print("changed", changed, "stock", stock, "value", value, "tags", tags)
print("owner", back["owner"], back["items"][17]["name"], int(back["items"][17]["price"] * 8))
