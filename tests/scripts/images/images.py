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
# expect: 72 1 x = 1
ARGV.append("-nopos")
b = compile("x = 1\n", "t.py")
print(len(b))
# expect: 32
print(words(b))
# expect: 44.2.0.0 12.0.0.1 120.0.0.0 11.1.0.0 0.0.0.0 0.0.240.63 14.0.1.0 0.0.0.0
print(words(compile("s = 'abc'\nt = 'abcd'\n", "t.py")))
# expect: 44.2.0.0 12.0.0.1 115.0.0.0 12.1.0.3 97.98.99.0 14.0.1.0 12.0.0.1 116.0.0.0 12.1.0.4 97.98.99.100 0.0.0.0 14.0.1.0 0.0.0.0
print(words(compile("while x:\n    pass\n", "t.py")))
# expect: 44.2.0.0 12.1.0.1 120.0.0.0 13.0.1.0 21.0.0.0 18.0.0.3 17.0.0.0 18.0.255.250 0.0.0.0
print(words(compile("def f(a):\n    return a\n", "t.py")))
# expect: 44.2.0.0 16.0.0.9 44.3.0.0 12.1.0.3 102.32.97.0 51.1.1.1 28.2.0.0 9.1.0.2 20.1.0.0 0.0.0.0 12.1.0.1 102.0.0.0 14.1.0.0 0.0.0.0
g = {}
exec(b, g)
print(g["x"])
# expect: 1
print(compile("y = [a for a in b]\n", "t.py") == compile("y = [a for a in b]\n", "t.py"))
# expect: 1
