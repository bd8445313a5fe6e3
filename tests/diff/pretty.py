# A JSON-like reader and pretty printer for nested lists and dictionaries,
# with dictionary keys printed in sorted order.

def kind(v):
    # no type test is shared, so probe with operations only one kind accepts
    if v == None:
        return "null"
    if str(v) == v:
        return "str"
    try:
        v + 0
        return "num"
    except:
        pass
    try:
        v + []
        return "list"
    except:
        return "dict"

def sorted_keys(d):
    ks = []
    for k in d:
        ks.append(k)
    ks.sort()
    return ks

def quote(s):
    out = "\""
    for c in s:
        if c == "\"" or c == "\\":
            out = out + "\\" + c
        elif c == "\n":
            out = out + "\\n"
        else:
            out = out + c
    return out + "\""

def compact(v):
    k = kind(v)
    if k == "null":
        return "null"
    if k == "str":
        return quote(v)
    if k == "num":
        return str(v)
    if k == "list":
        return "[" + ",".join([compact(x) for x in v]) + "]"
    return "{" + ",".join([quote(key) + ":" + compact(v[key]) for key in sorted_keys(v)]) + "}"

def pretty(v, indent, lines, prefix):
    pad = "  " * indent
    k = kind(v)
    if k == "list" and len(v) > 0:
        lines.append(pad + prefix + "[")
        for i in range(len(v)):
            pretty(v[i], indent + 1, lines, "")
            if i < len(v) - 1:
                lines[len(lines) - 1] = lines[len(lines) - 1] + ","
        lines.append(pad + "]")
    elif k == "dict" and len(v) > 0:
        lines.append(pad + prefix + "{")
        keys = sorted_keys(v)
        for i in range(len(keys)):
            pretty(v[keys[i]], indent + 1, lines, quote(keys[i]) + ": ")
            if i < len(keys) - 1:
                lines[len(lines) - 1] = lines[len(lines) - 1] + ","
        lines.append(pad + "}")
    else:
        lines.append(pad + prefix + compact(v))
    return lines

class Reader:
    def __init__(self, text):
        self.s = text
        self.i = 0
    def peek(self):
        while self.i < len(self.s) and self.s[self.i] in " \n\t":
            self.i = self.i + 1
        if self.i < len(self.s):
            return self.s[self.i]
        return ""
    def value(self):
        c = self.peek()
        self.i = self.i + 1
        if c == "[":
            out = []
            while self.peek() != "]":
                out.append(self.value())
                if self.peek() == ",":
                    self.i = self.i + 1
            self.i = self.i + 1
            return out
        if c == "{":
            out = {}
            while self.peek() != "}":
                key = self.value()
                self.peek()
                self.i = self.i + 1
                out[key] = self.value()
                if self.peek() == ",":
                    self.i = self.i + 1
            self.i = self.i + 1
            return out
        if c == "\"":
            text = ""
            while self.s[self.i] != "\"":
                if self.s[self.i] == "\\":
                    self.i = self.i + 1
                    if self.s[self.i] == "n":
                        text = text + "\n"
                    else:
                        text = text + self.s[self.i]
                else:
                    text = text + self.s[self.i]
                self.i = self.i + 1
            self.i = self.i + 1
            return text
        start = self.i - 1
        while self.i < len(self.s) and self.s[self.i] in "-0123456789abcdefghijklmnopqrstuvwxyz":
            self.i = self.i + 1
        word = self.s[start:self.i]
        if word == "null":
            return None
        if word == "true" or word == "false":
            return int(word == "true")
        return int(word)

def main():
    doc = {"name": "velkor", "version": [1, 2], "tags": ["small", "fast", "say \"hi\""],
           "deps": {}, "empty": [], "owner": {"id": -42, "langs": ["c++", "py"], "note": None},
           "matrix": [[1, 2], [3, [4, {"z": 0, "a": "line\nbreak"}]]], "path": "C:\\tmp"}
    print(compact(doc))
    print("\n".join(pretty(doc, 0, [], "")))
    text = " { \"b\" : [ true, false, null, -7 ], \"a\": {\"x\": \"q\\\"uote\"}, \"c\": [[], {}] } "
    back = Reader(text).value()
    print(compact(back))
    print("\n".join(pretty(back, 1, [], "doc = ")))
    again = Reader(compact(doc)).value()
    print("round trip", int(compact(again) == compact(doc)))
    print(" ".join([kind(x) for x in [None, "", 0, -3, [], {}, [None], "[]"]]))

main()
