# Counts the words of a text file and prints the ten most frequent.
# Usage: velkor wordfreq.py FILE


def lower(word):
    out = []
    for c in word:
        n = ord(c)
        if n >= 65 and n <= 90:
            c = chr(n + 32)
        out.append(c)
    return "".join(out)


def words_of(text):
    for sep in ["\n", "\t", ".", ",", ";", ":", "!", "?", "(", ")", "\""]:
        text = text.replace(sep, " ")
    words = []
    for w in text.split(" "):
        if w != "":
            words.append(lower(w))
    return words


def main():
    if len(ARGV) < 2:
        print("usage: velkor wordfreq.py FILE")
        return
    counts = {}
    for w in words_of(load(ARGV[1])):
        if w in counts:
            counts[w] = counts[w] + 1
        else:
            counts[w] = 1
    ranked = []
    for w in counts:
        ranked.append([0 - counts[w], w])
    ranked.sort()
    for entry in ranked[:10]:
        print(0 - entry[0], entry[1])


main()
