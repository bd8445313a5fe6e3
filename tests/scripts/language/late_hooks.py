# Reads and stores of objects take a short road while no table holds the
# names "__get__" or "__set__"; the road must end where the hooks, the
# lookup depth and the meta chain say. The depth cases run in children, the
# rest in order: hook-free first, then hooks that appear after the reads.

def classes(n):
    lines = ["class C0:", "    k = 'found'"]
    for i in range(1, n):
        lines.append("class C" + str(i) + "(C" + str(i - 1) + "):")
        lines.append("    pass")
    return lines

def child(name, lines):
    save(name, "\n".join(lines) + "\n")
    system("\"$VELKOR\" " + name)

# instance + 999 classes + object: one table more than the lookup depth of
# 1000, so every read and store of the instance fails, even of its own
# entries
init = ["    def __init__(self):", "        getraw(self)['own'] = 1"]
child("deep_read.py", classes(999) + init + ["x = C998()", "print('made')", "print(x.own)"])
child("deep_store.py", classes(999) + init + ["x = C998()", "x.own = 2"])
# 998 classes: 1000 tables, reads work and a missing key is a KeyError
child("longest.py", classes(998) + ["x = C997()", "x.own = 3", "print(x.own, x.k)", "print(x.nothing)"])
# a chain lengthened past the depth after the instance was read, and cut
# short again, while the same reads run
child("grown.py", classes(999) + ["class A:", "    pass", "a = A()", "a.z = 1",
                                  "def reads(n):", "    out = []", "    for i in range(n):",
                                  "        try:", "            out.append(str(a.z))",
                                  "        except:", "            out.append('too deep')",
                                  "        if i == 1:", "            setmeta(A, C998)",
                                  "        if i == 2:", "            setmeta(A, C0)",
                                  "    return out", "print(' '.join(reads(4)))"])

class P:
    def __init__(self, v):
        self.v = v
    def get(self):
        return self.v
p = P(1)
p.w = 2
print(p.v, p.w, p.get(), P.get(p))

def hook_get(self, k):
    return "hooked " + k
P.__get__ = hook_get
print(p.v, p.get, P(5).w)

class Q:
    pass
q = Q()
q.a = 1
def hook_set(self, k, v):
    getraw(self)[k] = v * 10
Q.__set__ = hook_set
q.b = 2
q.a = 3
print(getraw(q)["a"], getraw(q)["b"])

# a hook in the receiver's own table arrives unbound
class R:
    pass
r = R()
r.x = 1
def own_hook(k, v):
    print("own hook", k, v)
getraw(r)["__set__"] = own_hook
r.y = 2
print("y" in getraw(r))
