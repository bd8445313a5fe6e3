"""Which folder of the interpreter may include which. The folders stack:
builtins/ on vm/ on runtime/, and a file may include the headers of its own
folder and of the folders below it. The includes that go back up are listed
in UPWARD, each with its reason; any other quoted #include that reaches up
fails, and so does a listed one that no file makes any more.
Usage: includes.py SOURCE_DIR
"""
import os
import re
import sys

# Lowest first.
LAYERS = ["runtime", "vm", "builtins"]

# (the file or folder that includes, the header) -> why it may.
UPWARD = {
    ("runtime", "vm/state.h"): "every part keeps its fields in the interpreter state",
    ("runtime", "vm/call.h"): "errors and hooks go back into the machine through vk_raise and vk_call",
    ("runtime", "vm/limits.h"): "searches, copies, sorts and comparisons that grow with their input "
                                "are charged to the step budget, which may stop them",
    ("runtime/gc.cpp", "vm/translate.h"): "freeing a code string frees its translated form",
    ("runtime/access.cpp", "builtins/builtins.h"): "a read of a string method finds it in the string methods' table",
    ("vm", "builtins/builtins.h"): "the machine runs some builtins itself: PRINT, range loops, "
                                   "class calls through object's __new__, the module loader's load, "
                                   "the module cache's path buffer, "
                                   "the name table at start-up and closing the streams at shutdown",
    ("vm", "builtins/modules.h"): "a new state offers the standard native modules, start-up binds "
                                  "import to the routine that finds them, shutdown frees the "
                                  "random generator",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = sys.argv[1]
    used = set()
    faults = []
    for folder in LAYERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = folder + "/" + name
            with open(os.path.join(root, path)) as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                target = header.split("/")[0]
                if target not in LAYERS or LAYERS.index(target) <= LAYERS.index(folder):
                    continue
                reason = next((k for k in [(path, header), (folder, header)] if k in UPWARD), None)
                if reason:
                    used.add(reason)
                else:
                    faults.append("%s includes %s, which is above it" % (path, header))
    for key in sorted(set(UPWARD) - used):
        faults.append("%s no longer includes %s: drop it from UPWARD" % key)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
