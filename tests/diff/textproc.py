# Text processing: word frequencies, run-length coding, Caesar and Vigenere
# ciphers and anagram classes, all on plain byte strings.

TEXT = """It was the best of times, it was the worst of times; it was the age of
wisdom, it was the age of foolishness. It was the epoch of belief, it was
the epoch of incredulity: it was the season of Light, it was the season of
Darkness -- it was the spring of hope, it was the winter of despair."""

def lower(s):
    out = ""
    for c in s:
        if c >= "A" and c <= "Z":
            out = out + chr(ord(c) + 32)
        else:
            out = out + c
    return out

def words_of(text):
    words = []
    cur = ""
    for c in lower(text) + " ":
        if c >= "a" and c <= "z":
            cur = cur + c
        elif cur != "":
            words.append(cur)
            cur = ""
    return words

def frequencies(words):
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
    # rank by count (descending), ties alphabetically
    ranked = []
    for k in keys:
        ranked.append([1000 - counts[k], k])
    ranked.sort()
    return [keys, counts, ranked]

def rle_encode(s):
    if s == "":
        return ""
    out = []
    run = 1
    for i in range(1, len(s) + 1):
        if i < len(s) and s[i] == s[i - 1]:
            run = run + 1
        else:
            out.append(str(run) + s[i - 1])
            run = 1
    return "".join(out)

def rle_decode(s):
    out = ""
    n = 0
    for c in s:
        if c >= "0" and c <= "9":
            n = n * 10 + ord(c) - 48
        else:
            out = out + c * n
            n = 0
    return out

def shift(c, k):
    if c >= "a" and c <= "z":
        return chr(97 + (ord(c) - 97 + k + 26) % 26)
    if c >= "A" and c <= "Z":
        return chr(65 + (ord(c) - 65 + k + 26) % 26)
    return c

def caesar(s, k):
    return "".join([shift(c, k) for c in s])

def vigenere(s, key, sign):
    out = []
    j = 0
    for c in s:
        # only letters move under a shift, and only they use up key letters
        if shift(c, 1) != c:
            out.append(shift(c, sign * (ord(key[j % len(key)]) - 97)))
            j = j + 1
        else:
            out.append(c)
    return "".join(out)

def signature(w):
    letters = [c for c in w]
    letters.sort()
    return "".join(letters)

def anagram_classes(words):
    groups = {}
    for w in words:
        sig = signature(w)
        if sig not in groups:
            groups[sig] = []
        if w not in groups[sig]:
            groups[sig].append(w)
    found = []
    for sig in groups:
        if len(groups[sig]) > 1:
            g = groups[sig]
            g.sort()
            found.append(" ".join(g))
    found.sort()
    return found

def main():
    words = words_of(TEXT)
    print("words", len(words))
    f = frequencies(words)
    print("distinct", len(f[0]))
    for k in f[0]:
        if f[1][k] > 1:
            print(" ", k, f[1][k])
    print("top", " ".join([e[1] for e in f[2][:5]]))
    for s in ["", "a", "aaabccddddde", "WWWWWWWWWWWWBWWWWWWWWWWWWBBBWWWWWWWWWWWWWWWWWWWWWWWWBWWWWWWWWWWWWWW"]:
        e = rle_encode(s)
        print("rle", "[" + e + "]", int(rle_decode(e) == s))
    line = "The quick brown fox, jumps over the lazy dog!"
    for k in [1, 13, 25]:
        enc = caesar(line, k)
        print("caesar", k, enc, int(caesar(enc, 26 - k) == line))
    secret = vigenere("Attack at dawn, not at dusk.", "lemon", 1)
    print("vigenere", secret)
    print("plain", vigenere(secret, "lemon", -1))
    print("anagrams", ", ".join(anagram_classes(["listen", "silent", "enlist", "google", "inlets",
                                                 "banana", "stone", "tones", "notes", "onset", "apple"])))

main()
