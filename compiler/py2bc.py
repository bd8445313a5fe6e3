# The compiler driver: joins tokenize, parse and encode into one compile
# function, gives scripts their import statement with a cache of module
# images beside the sources, and compiles and runs the main script. Run as
# a script itself, it compiles one file into an image file.
import sys
if "velkor" not in sys.version:
    from boot import *
import tokenize
import parse
import encode


def _compile(s, fname):
    tokens = tokenize.tokenize(s)
    tree = parse.parse(s, tokens)
    return encode.encode(fname, s, tree)


def _import(name):
    if name in MODULES:
        return MODULES[name]
    py = name + ".py"
    vkc = name + ".vkc"
    if exists(py):
        # modification times are whole seconds: a cache from the same second
        # as its source may predate an edit, so only a newer one is used
        if not exists(vkc) or mtime(vkc) <= mtime(py):
            s = load(py)
            code = _compile(s, py)
            save(vkc, code)
    if not exists(vkc):
        raise "(_import) IOError: no module named " + name + ": no file " + py + " or " + vkc
    code = load(vkc)
    g = {"__name__": name, "__code__": code}
    g["__dict__"] = g
    MODULES[name] = g
    exec(code, g)
    return g


def _init():
    BUILTINS["compile"] = _compile
    BUILTINS["import"] = _import


def import_fname(fname, name):
    g = {}
    g["__name__"] = name
    # the main script reaches its own dictionary like any module, so that
    # from ... import works there too
    g["__dict__"] = g
    MODULES[name] = g
    if not exists(fname):
        raise "(import_fname) IOError: no file named " + fname
    s = load(fname)
    code = _compile(s, fname)
    g["__code__"] = code
    exec(code, g)
    return g


def velkor():
    return import_fname(ARGV[0], "__main__")


def main(src, dest):
    s = load(src)
    image = _compile(s, src)
    save(dest, image)


if __name__ == "__main__":
    main(ARGV[1], ARGV[2])
