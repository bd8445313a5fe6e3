# module images made by compile: layout of constants, positions and jumps
def words(img):
    out = []
    i = 0
    while i < len(img):
        out.append(str(ord(img[i])) + "." + str(ord(img[i + 1])) + "." + str(ord(img[i + 2])) + "." + str(ord(img[i + 3])))
        i = i + 4
    return " ".join(out)
a = compile("x = 1\n", "t.py")
print(len(a), a[4:8] == chr(30) + chr(2) + chr(0) + chr(1), a[8:13])
ARGV.append("-nopos")
b = compile("x = 1\n", "t.py")
print(len(b))
print(words(b))
print(words(compile("s = 'abc'\nt = 'abcd'\n", "t.py")))
print(words(compile("while x:\n    pass\n", "t.py")))
print(words(compile("def f(a):\n    return a\n", "t.py")))
g = {}
exec(b, g)
print(g["x"])
print(compile("y = [a for a in b]\n", "t.py") == compile("y = [a for a in b]\n", "t.py"))
