"""Which folder of the interpreter may include which. The folders stack,
lowest first, as LAYERS lists them, and a file may include the headers of
its own folder and of the folders below it, never one above: a lower floor
that needs something of a higher one declares it itself (the machine's call
in runtime/function.h, the library's routines in vm/library.h) and the
higher floor defines it. The public header velkor.h includes nothing of the
tree and stands below every floor.
Usage: includes.py SOURCE_DIR
"""
import os
import re
import sys

# Lowest first.
LAYERS = ["runtime", "vm", "builtins", "api", "cli"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(root, path):
    with open(os.path.join(root, path)) as f:
        return INCLUDE.findall(f.read())


def main():
    root = sys.argv[1]
    faults = []
    for header in includes(root, "include/velkor.h"):
        faults.append("include/velkor.h includes %s" % header)
    for folder in LAYERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = folder + "/" + name
            for header in includes(root, path):
                target = header.split("/")[0]
                if target == header:
                    if header != "velkor.h":
                        faults.append("%s includes %s, which names no folder" % (path, header))
                    continue
                if target not in LAYERS:
                    faults.append("%s includes %s, which is in no floor" % (path, header))
                elif LAYERS.index(target) > LAYERS.index(folder):
                    faults.append("%s includes %s, which is above it" % (path, header))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
