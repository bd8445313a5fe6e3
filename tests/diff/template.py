# A small template expander: the template is cut into text, variable and
# block tokens, parsed into a tree and rendered against nested dictionaries.

def tokenize(src):
    tokens = []
    rest = src
    while len(rest) > 0:
        if "{" not in rest:
            tokens.append(["text", rest])
            return tokens
        i = rest.index("{")
        if i > 0:
            tokens.append(["text", rest[:i]])
        rest = rest[i:]
        kind = rest[:2]
        if kind == "{{" and "}}" in rest:
            j = rest.index("}}")
            tokens.append(["var", rest[2:j].strip()])
            rest = rest[j + 2:]
        elif kind == "{%" and "%}" in rest:
            j = rest.index("%}")
            tokens.append(["tag", rest[2:j].strip()])
            rest = rest[j + 2:]
        else:
            tokens.append(["text", "{"])
            rest = rest[1:]
    return tokens

def parse(tokens, pos, body):
    # fills body with nodes until an "end" or "else" tag; returns [pos, tag]
    while pos < len(tokens):
        t = tokens[pos]
        pos = pos + 1
        if t[0] != "tag":
            body.append(t)
            continue
        words = t[1].split(" ")
        if words[0] == "end" or words[0] == "else":
            return [pos, words[0]]
        node = [words[0], words[1:], [], []]
        r = parse(tokens, pos, node[2])
        if r[1] == "else":
            r = parse(tokens, r[0], node[3])
        pos = r[0]
        body.append(node)
    return [pos, "eof"]

def lookup(scopes, path):
    parts = path.split(".")
    for i in range(len(scopes) - 1, -1, -1):
        if parts[0] in scopes[i]:
            v = scopes[i][parts[0]]
            for p in parts[1:]:
                if p in v:
                    v = v[p]
                else:
                    return ""
            return v
    return ""

def upper(s):
    out = ""
    for c in s:
        if c >= "a" and c <= "z":
            c = chr(ord(c) - 32)
        out = out + c
    return out

def apply_filter(v, name):
    if name == "upper":
        return upper(str(v))
    if name == "len":
        return str(len(v))
    if name == "pad":
        return (str(v) + "          ")[:10]
    return "?" + name + "?"

def render(nodes, scopes, out):
    for n in nodes:
        if n[0] == "text":
            out.append(n[1])
        elif n[0] == "var":
            pieces = n[1].split("|")
            v = lookup(scopes, pieces[0].strip())
            for f in pieces[1:]:
                v = apply_filter(v, f.strip())
            out.append(str(v))
        elif n[0] == "for":
            seq = lookup(scopes, n[1][2])
            if len(seq) == 0:
                render(n[3], scopes, out)
            for i in range(len(seq)):
                frame = {n[1][0]: seq[i], "index": i + 1, "last": int(i == len(seq) - 1)}
                render(n[2], scopes + [frame], out)
        elif n[0] == "if":
            v = lookup(scopes, n[1][0])
            if v:
                render(n[2], scopes, out)
            else:
                render(n[3], scopes, out)
    return out

def expand(src, ctx):
    tree = []
    parse(tokenize(src), 0, tree)
    return "".join(render(tree, [ctx], []))

def main():
    ctx = {"shop": {"name": "corner store", "city": "Tarn"}, "open": 1, "closed": 0,
           "items": [{"name": "apple", "price": 3, "tags": ["fruit", "red"]},
                     {"name": "bread", "price": 12, "tags": []},
                     {"name": "cheese", "price": 40, "tags": ["dairy"]}],
           "empty": []}
    templates = [
        "Welcome to {{ shop.name | upper }} in {{shop.city}}!",
        "{% if open %}We are open.{% else %}Closed.{% end %} {% if closed %}x{% else %}y{% end %}",
        "{% for it in items %}{{index}}. {{it.name|pad}}{{it.price}}{% if last %}.{% else %}; {% end %}{% end %}",
        "{% for it in items %}{{it.name}}:[{% for t in it.tags %}{{t}}{% if last %}{% else %},{% end %}{% end %}] {% end %}",
        "{% for e in empty %}never{% else %}nothing here{% end %} / {{items|len}} items",
        "{{missing}}|{{shop.zip}}|{ not a tag }|{{shop.name|shout}}|{{ unclosed",
    ]
    for t in templates:
        print(expand(t, ctx))
    toks = tokenize("a{{b}}c{%d e%}")
    print(" ".join([k[0] + "=" + k[1] for k in toks]))

main()
