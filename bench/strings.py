def main():
    words = []
    for i in range(200000):
        words.append("w" + str(i % 1000))
    counts = {}
    for w in words:
        if w in counts:
            counts[w] = counts[w] + 1
        else:
            counts[w] = 1
    keys = []
    for k in counts:
        keys.append(k)
    keys.sort()
    print(len(keys), keys[0], counts[keys[0]])
    text = " ".join(words)
    parts = text.split(" ")
    print(len(parts), len(text.replace("w", "")))

main()
