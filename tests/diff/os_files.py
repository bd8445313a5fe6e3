# Module os and os.path on a folder of its own: folders made and removed,
# files renamed and measured, the paths' text work, and the errors, each
# printed as both languages print it (errors as "error"; their texts are
# checked by tests/builtins/os_test.cpp).
import os

root = "os_files.tmp"


def attempt(f, args):
    try:
        r = f(*args)
        if r == None:
            return "None"
        return str(r)
    except:
        return "error"


print(attempt(os.mkdir, [root]), attempt(os.mkdir, [root]))
print(attempt(os.makedirs, [root + "/a/b/c"]), attempt(os.makedirs, [root + "/a/b/c"]), attempt(os.makedirs, [root + "/a/b/c", 511, 1]))
f = open(root + "/a/one.txt", "w")
f.write("hello")
f.close()
names = os.listdir(root + "/a")
names.sort()
print(" ".join(names), os.path.getsize(root + "/a/one.txt"), attempt(os.path.getsize, [root + "/none"]))
print(int(os.path.exists(root)), int(os.path.isdir(root)), int(os.path.isfile(root)), int(os.path.isfile(root + "/a/one.txt")),
      int(os.path.exists(root + "/x")), int(os.path.exists("")), int(os.path.exists("a\0b")), int(os.path.isdir(".")))
print(attempt(os.rename, [root + "/a/one.txt", root + "/a/two.txt"]), attempt(os.rename, [root + "/a/one.txt", root + "/x"]))
print(attempt(os.remove, [root + "/a/two.txt"]), attempt(os.remove, [root + "/a/two.txt"]), attempt(os.remove, [root + "/a"]))
print(attempt(os.rmdir, [root + "/a"]), attempt(os.rmdir, [root + "/nothing"]), attempt(os.listdir, [root + "/nothing"]))
here = os.getcwd()
os.chdir(root)
print(int(os.getcwd() == os.path.join(here, root)), int(os.path.abspath("a/b/../b") == os.path.join(here, root, "a", "b")), attempt(os.chdir, ["nowhere"]))
os.chdir(here)
for d in [root + "/a/b/c", root + "/a/b", root + "/a", root]:
    os.rmdir(d)
print(int(os.path.exists(root)), attempt(os.mkdir, ["it's/x"]), os.path.abspath("/a/./b/../c"), os.path.abspath("//x"))
print(os.path.join("a", "b", "c"), os.path.join("a/", "b"), os.path.join("a", "/b", "c"), os.path.join("", "x"), os.path.join("a", ""))
for p in ["", "/", "//", "///", "a", "a/", "/a/b", "a/b/", "a//b", "//a/b/", "../x/./y", "/../a", "a/../..", "./"]:
    print("[" + p + "]", "[" + os.path.basename(p) + "]", "[" + os.path.dirname(p) + "]", os.path.normpath(p), int(os.path.isabs(p)))
print(os.sep, os.name, os.curdir, os.pardir, os.pathsep, os.extsep, os.devnull, os.path.sep, len(os.linesep))
print(os.getenv("OS_FILES_UNSET"), os.getenv("OS_FILES_UNSET", "fallback"), int(os.getenv("HOME") == os.environ["HOME"]))
print(os.system("exit 3"), os.system("true"))
