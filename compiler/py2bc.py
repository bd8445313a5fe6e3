# The compiler driver: joins tokenize, parse and encode into one compile
# function, which import uses for the modules it finds, and runs the main
# script. Run as a script itself, it compiles one file into an image file.
import sys
if "velkor" not in sys.version:
    from boot import *
import tokenize
import parse
import encode


def _compile(s, fname):
    if not istype(s, "string"):
        raise TypeError("the source must be a string")
    if not istype(fname, "string"):
        raise TypeError("the file name must be a string")
    # every compile error names the file
    tokenize.source_file = fname
    try:
        tokens = tokenize.tokenize(s)
        tree = parse.parse(s, tokens)
        code = encode.encode(fname, s, tree)
    except:
        tokenize.source_file = None
        raise
    tokenize.source_file = None
    return code


def compile_module(s, py):
    # a module's source, compiled for import
    return _compile(s, py)


def _init():
    BUILTINS["compile"] = _compile


def import_fname(fname, name):
    if not exists(fname):
        raise OSError("no file named " + fname)
    # import with a path runs the file as module name, compiled with
    # _compile; the main script reaches its own dictionary like any module,
    # so that from ... import works there too
    return BUILTINS["import"](name, fname)


def velkor():
    return import_fname(ARGV[0], "__main__")


def main(src, dest):
    s = load(src)
    image = _compile(s, src)
    save(dest, image)


if __name__ == "__main__":
    main(ARGV[1], ARGV[2])


# the kinds of node that are expressions
VALUES = ["list", "tuple", "dict", "comp", "name", "number", "string", "get", "call"]


def compile_entry(s, fname):
    # an entry at the interactive prompt: a module, except that a lone
    # expression is the value the code returns, for the prompt to show
    code = compile_module(s, fname)
    t = parse.parse(s, tokenize.tokenize(s))
    if t[0] in VALUES or t[0] == "symbol" and t[1] != "=" and t[1] not in encode.AUGMENTED:
        code = encode.encode(fname, s, ["return", "return", t[2], t[3], [t]])
    return code
