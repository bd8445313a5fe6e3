# files: file objects with read, write and close; load, save, exists and
# mtime; binary data and path limits
from testlib import *

f = open("t.txt", "w")
f.write("ab")
f.write("cd,ef".split(",")[1])
f.write("xyz"[1:2])
print(f.close())
# expect: None
r = open("t.txt", "r")
print(r.read(), "[" + r.read() + "]", r.close())
# expect: abefy [] None
a = open("t.txt", "a")
a.write("+")
a.close()
print(load("t.txt"), f["_data"], istype(f["__file_pointer__"], "dict"), bool(f["__file_pointer__"]))
# expect: abefy+ driftwood 0 1
# reading, writing or closing a closed stream is an error
print(fails(r.read, []), fails(f.write, ["x"]), fails(f.close, []))
# expect: raises raises raises
print(fails(open, ["no/such/dir/file", "r"]))
# expect: raises

# files around the 1024-byte read size come back whole, zero bytes included
data = ""
for i in range(256):
    data = data + chr(i)
for n in [1024, 2048, 2500]:
    blob = (data * 10)[:n]
    w = open("big.bin", "wb")
    w.write(blob)
    w.close()
    print(n, len(open("big.bin", "rb").read()) == n, open("big.bin", "rb").read() == blob, load("big.bin") == blob)
# expect: 1024 1 1 1
# expect: 2048 1 1 1
# expect: 2500 1 1 1
save("z.bin", "a" + chr(0) + "b")
print(len(load("z.bin")), ord(load("z.bin")[1]))
# expect: 3 0
save("empty.txt", "")
print(exists("empty.txt"), len(load("empty.txt")))
# expect: 1 0
save("t.txt", "replaced")
print(load("t.txt"))
# expect: replaced

print(exists("t.txt"), exists("missing"), exists("/"), exists("."))
# expect: 1 0 1 1
print(fails(load, ["missing"]), fails(mtime, ["missing"]), fails(save, ["no/such/dir/x", "d"]), fails(load, ["."]))
# expect: raises raises raises raises
system("touch -d @1000000000 t.txt")
print(mtime("t.txt"))
# expect: 1000000000
# paths reach the system up to its limit of 4095 bytes: folders of 200
# bytes, then a file name that makes up the rest
folder = "."
while 4095 - len(folder) > 256:
    folder = folder + "/" + "d" * 200
    system("mkdir " + folder)
long = folder + "/" + "f" * (4095 - len(folder) - 1)
save(long, "deep")
f = open(long, "r")
print(len(long), load(long), exists(long), mtime(long) > 0, f.read())
# expect: 4095 deep 1 1 deep
f.close()
longer = long + "x"
print(fails(exists, [longer]), fails(load, [longer]), fails(save, [longer, ""]), fails(mtime, [longer]),
      fails(open, [longer, "r"]))
# expect: raises raises raises raises raises
print(fails(load, [5]), fails(exists, [None]))
# expect: raises raises
# a zero byte in a path is refused rather than cutting the path short
print(fails(save, ["q" + chr(0) + "r.txt", "x"]), fails(open, ["q" + chr(0), "w"]), exists("q"))
# expect: raises raises 0
