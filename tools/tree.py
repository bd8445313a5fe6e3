# Prints the syntax tree the compiler's parser makes of a source file, one
# node a line: its kind, its value and line:column, children indented below
# it. Usage: velkor tools/tree.py FILE
import tokenize
import parse

def text(v):
    if not istype(v, "string"):
        return str(v)
    return v.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")

src = load(ARGV[1])
# nodes still to print, last first, each with its depth; a list, not
# recursion, so that trees of any depth print
todo = [[parse.parse(src, tokenize.tokenize(src)), 0]]
while len(todo) > 0:
    t, depth = todo.pop()
    print("  " * depth + t[0] + " " + text(t[1]) + "  " + str(t[2]) + ":" + str(t[3]))
    if t[4] is not None:
        i = len(t[4]) - 1
        while i >= 0:
            todo.append([t[4][i], depth + 1])
            i = i - 1
