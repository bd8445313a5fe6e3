# uncaught errors: the traceback lists every frame that has line
# information, oldest first, with its source line, then the error value;
# the exit status is 255. Each case runs in a child interpreter.
from testlib import *

case("error in a function", "def f():\n    return 1 + 'a'\nf()\n")
case("three calls deep", "def a():\n    b()\ndef b():\n    c()\ndef c():\n    x = {}\n    return x['missing']\nprint('before')\na()\nprint('not reached')\n")
case("error in a method", "class K:\n    def m(self):\n        return self.v\nK().m()\n")
case("error in a __get__ hook", "class H:\n    def __get__(self, k):\n        return undefined_name\nH().anything\n")
case("raise of a string", "raise 'custom error'\n")
case("raise of numbers", "raise 2.5\n")
case("raise of None when nothing was raised", "raise\n")
case("bare raise re-raises the handled error", "try:\n    raise 'first'\nexcept:\n    pass\nx = 1\nraise\n")
case("error inside a handler", "try:\n    raise 'first'\nexcept:\n    raise 'second'\n")
case("not callable", "x = 'text'\nx(1)\n")
case("error in exec'd code", "exec(compile('x = 1\\ny = x[0]\\n', 'snippet.py'), {})\n")
save("failing.py", "ok = 1\nraise 'module failed'\n")
case("error in an imported module's body", "import failing\n")
save("helper.py", "def get(d, k):\n    return d[k]\n")
case("error in an imported module's function", "import helper\nhelper.get({}, 5)\n")
case("compile error of an imported module", "save('broken.py', 'x = (1')\nimport broken\n")
system("rm case.py")
case("script file missing", None)
