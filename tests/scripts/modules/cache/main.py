from testlib import *
import_module = BUILTINS["import"]

save("c1.vkc", compile("print('c1 from the cache alone')", "c1.py"))
import c1
# expect: c1 from the cache alone
save("c2.vkc", compile("print('c2 stale cache')", "c2.py"))
save("c2.py", "print('c2 recompiled')")
import c2
# expect: c2 recompiled
print(load("c2.vkc") == compile(load("c2.py"), "c2.py"))
# expect: 1

# a cache is stamped with its source's modification time, to the nanosecond
save("stamp.py", "x = 1\n")
system("touch -d @1700000000.123456789 stamp.py")
import stamp
print(run_command("stat -c %.9Y stamp.vkc"))
# expect: 1700000000.123456789

# modification times (seconds since the epoch) of the source and of its
# cache: only a cache with its source's very time is used; the source
# edited 0.1 s after a compile that crossed a second is compiled again, and
# so is every cache that was not stamped by a compile of the source as it is
for case in [
        ["stamped", "1700000000.5", "1700000000.5"],
        ["edited_after_compile", "1700000001.05", "1700000000.95"],
        ["a_nanosecond_apart", "1700000000.000000002", "1700000000.000000001"],
        ["cache_later", "1700000000.2", "1700000000.7"],
        ["cache_seconds_later", "1700000000", "1700000005"],
        ["cache_older", "1700000005", "1700000001"]]:
    name = case[0]
    save(name + ".py", "print('" + name + ": source')")
    save(name + ".vkc", compile("print('" + name + ": cached image')", name + ".py"))
    system("touch -d @" + case[1] + " " + name + ".py; touch -d @" + case[2] + " " + name + ".vkc")
    import_module(name)
    print(load(name + ".vkc") == compile(load(name + ".py"), name + ".py"))
# expect: stamped: cached image
# expect: 0
# expect: edited_after_compile: source
# expect: 1
# expect: a_nanosecond_apart: source
# expect: 1
# expect: cache_later: source
# expect: 1
# expect: cache_seconds_later: source
# expect: 1
# expect: cache_older: source
# expect: 1

# a cache with its source's time that cannot be used (empty, cut short, not
# an image, a folder) is compiled again from the source and, where it can
# be, written again
image = compile("print('from the image')", "x.py")
for case in [["empty", ""], ["torn", image[:int(len(image) / 2)]], ["text", "print('not an image')\n"]]:
    name = case[0]
    save(name + ".py", "print('" + name + ": source')")
    save(name + ".vkc", case[1])
    system("touch -r " + name + ".py " + name + ".vkc")
    import_module(name)
    print(load(name + ".vkc") == compile(load(name + ".py"), name + ".py"))
# expect: empty: source
# expect: 1
# expect: torn: source
# expect: 1
# expect: text: source
# expect: 1
save("folder.py", "print('folder: source')")
system("mkdir folder.vkc; touch -r folder.py folder.vkc")
import folder
print(run_command("ls -d folder*"))
# expect: folder: source
# expect: folder.py
# expect: folder.vkc

# an edit made while the module compiles is seen by the next import: the
# compile read the source before the edit, and its cache says so
compile_module = MODULES["py2bc"]["compile_module"]
def edit_while_compiling(s, py):
    save(py, "print('" + py + ": the edit')")
    return compile_module(s, py)
MODULES["py2bc"]["compile_module"] = edit_while_compiling
save("racing.py", "print('racing.py: as read')")
import racing
MODULES["py2bc"]["compile_module"] = compile_module
print(child("import racing")[1])
# expect: racing.py: as read
# expect: racing.py: the edit
# expect:
# likewise when the edit keeps the source's time: a source whose time is
# not before the compile began may change again within that time, so its
# cache is not stamped with it
def edit_keeping_time(s, py):
    save(py, "print('" + py + ": the edit')")
    system("touch -d @4000000000.25 " + py)
    return compile_module(s, py)
MODULES["py2bc"]["compile_module"] = edit_keeping_time
save("future.py", "print('future.py: as read')")
system("touch -d @4000000000.25 future.py")
import future
MODULES["py2bc"]["compile_module"] = compile_module
print(child("import future")[1])
# expect: future.py: as read
# expect: future.py: the edit
# expect:

# a module that fails to compile leaves no cache; a cache that cannot be
# made (its temporary name is too long for the folder) or written (the file
# size limit) leaves the module to run from its image
long = "n" * 245
save(long + ".py", "print('a long name: source')")
import_module(long)
print(exists(long + ".vkc"))
# expect: a long name: source
# expect: 0
save("broken.py", "x = (\n")
print(fails(import_module, ["broken"]), exists("broken.vkc"))
# expect: raises 0
lines = ["VALUE = 'big'"]
for i in range(100):
    lines.append("def f" + str(i) + "(a):\n    return a + " + str(i))
save("big.py", "\n".join(lines) + "\n")
save("case.py", "import big\nprint(big.VALUE)\n")
status = system("ulimit -f 1; \"$VELKOR\" case.py > big.out") >> 8
print(status, load("big.out").strip(), exists("big.vkc"), len(compile(load("big.py"), "big.py")) > 1024)
# expect: 0 big 0 1

# the temporary cache file is made anew: a link planted at its name (the
# process id and a number) is left alone, and the next name is taken
save("victim.txt", "untouched")
save("planted.py", "print('planted: source')")
save("case.py", "import planted\n")
system("sh -c 'ln -s victim.txt planted.vkc.$$-0.tmp; exec \"$VELKOR\" case.py' > planted.out")
print(load("planted.out").strip(), load("victim.txt"), load("planted.vkc") == compile(load("planted.py"), "planted.py"))
# expect: planted: source untouched 1
system("rm planted.vkc.*-0.tmp")

# a module whose path passes 255 bytes
deep = "d" * 200 + "/" + "e" * 200
system("mkdir -p " + deep)
save(deep + "/m.py", "print('deep module')")
import_module(deep + "/m")
print(load(deep + "/m.vkc") == compile(load(deep + "/m.py"), deep + "/m.py"))
# expect: deep module
# expect: 1

# no temporary file is left behind
print(run_command("ls | grep -c tmp"))
# expect: 0
