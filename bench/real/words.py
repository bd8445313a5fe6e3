# String building and parsing: a text made of generated sentences is tokenised by hand
# into words, the words counted in a dictionary, lines rebuilt with join and split again.
SYLLABLES = ["ka", "lo", "mi", "ne", "su", "ra", "to", "vi", "pe", "do", "an", "ix"]
PUNCT = [",", ".", ";", "!", "?"]


def make_text(n_sentences):
    seed = 7
    lines = []
    for s in range(n_sentences):
        words = []
        seed = (seed * 48271) % 2147483647
        n_words = 4 + seed % 9
        for w in range(n_words):
            seed = (seed * 48271) % 2147483647
            n_syl = 1 + seed % 3
            word = ""
            for k in range(n_syl):
                seed = (seed * 48271) % 2147483647
                word += SYLLABLES[seed % 12]
            if seed % 7 == 0:
                word = word[0:1].replace("k", "K").replace("m", "M") + word[1:]
            words.append(word)
        lines.append(" ".join(words) + PUNCT[seed % 5])
    return "\n".join(lines)


def is_letter(c):
    return ("a" <= c and c <= "z") or ("A" <= c and c <= "Z")


def tokenize(text):
    tokens = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if is_letter(c):
            j = i + 1
            while j < n and is_letter(text[j]):
                j += 1
            tokens.append(text[i:j])
            i = j
        elif c == " " or c == "\n":
            i += 1
        else:
            tokens.append(c)
            i += 1
    return tokens


def lower(word):
    out = ""
    for c in word:
        if "A" <= c and c <= "Z":
            out += chr(ord(c) + 32)
        else:
            out += c
    return out


text = make_text(40000)
tokens = tokenize(text)
counts = {}
punct = 0
for t in tokens:
    if is_letter(t[0]):
        w = lower(t)
        if w in counts:
            counts[w] += 1
        else:
            counts[w] = 1
    else:
        punct += 1
ranked = [[-counts[w], w] for w in counts]
ranked.sort()
print("chars", len(text), "tokens", len(tokens), "punctuation", punct)
print("distinct", len(counts))
print("top", " ".join([r[1] + ":" + str(-r[0]) for r in ranked[:5]]))
lines = text.split("\n")
longest = ""
widths = 0
for line in lines:
    parts = line.strip().split(" ")
    rebuilt = "-".join(parts)
    widths += len(rebuilt)
    if len(parts) > len(longest.split(" ")):
        longest = line
print("lines", len(lines), "widths", widths)
print("longest", longest)
