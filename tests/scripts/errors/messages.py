# the messages of runtime errors as an uncaught error reports them: each
# one-line script runs in a child interpreter, and the line after
# "Exception:" is shown with the exit status
from testlib import *


def message(src):
    r = child(src + "\n")
    out = r[1]
    at = out.index("\nException:\n") + 12
    print(src + "  =>  " + str(r[0]) + " " + out[at:len(out) - 1])

save("data.txt", "x")
message("x = {}['k']")
# expect: x = {}['k']  =>  255 (_vk_dict_get) KeyError: k
message("x = {5: 1}[6]")
# expect: x = {5: 1}[6]  =>  255 (_vk_dict_get) KeyError: 6
message("x = undefined_name")
# expect: x = undefined_name  =>  255 (_vk_dict_get) KeyError: undefined_name
message("del {}['k']")
# expect: del {}['k']  =>  255 (_vk_dict_del) KeyError: k
message("x = [1][1]")
# expect: x = [1][1]  =>  255 (_vk_list_set) KeyError
message("x = [].pop()")
# expect: x = [].pop()  =>  255 (_vk_list_set) KeyError
message("x = 'abc'[3]")
# expect: x = 'abc'[3]  =>  255 (vk_get) TypeError: ?
message("x = 'abc'.upper")
# expect: x = 'abc'.upper  =>  255 (vk_get) TypeError: ?
message("x = None[0]")
# expect: x = None[0]  =>  255 (vk_get) TypeError: ?
message("x = [1][0:'a']")
# expect: x = [1][0:'a']  =>  255 (vk_get) TypeError: indices must be numbers
message("x = 5[1:2]")
# expect: x = 5[1:2]  =>  255 (vk_len) TypeError: len() of unsized object
message("x = 'a'; x[0] = 1")
# expect: x = 'a'; x[0] = 1  =>  255 (vk_set) TypeError: object does not support item assignment
message("del [1][0]")
# expect: del [1][0]  =>  255 (vk_del) TypeError: object does not support item deletion
message("x = 1 in 2")
# expect: x = 1 in 2  =>  255 (vk_has) TypeError: iterable argument required
message("x = 1 in 'abc'")
# expect: x = 1 in 'abc'  =>  255 (vk_has) TypeError: iterable argument required
message("for c in 5: pass")
# expect: for c in 5: pass  =>  255 (vk_len) TypeError: len() of unsized object
message("x = len(5)")
# expect: x = len(5)  =>  255 (vk_len) TypeError: len() of unsized object
message("x = 1 + 'a'")
# expect: x = 1 + 'a'  =>  255 (vk_add) TypeError: ?
message("x = [1] * 2")
# expect: x = [1] * 2  =>  255 (vk_mul) TypeError: ?
message("x = 'a' - 1")
# expect: x = 'a' - 1  =>  255 (vk_sub) TypeError: unsupported operand type(s)
message("x = 1 / 'a'")
# expect: x = 1 / 'a'  =>  255 (vk_div) TypeError: unsupported operand type(s)
message("x = 2 ** None")
# expect: x = 2 ** None  =>  255 (vk_pow) TypeError: unsupported operand type(s)
message("x = 'a' % 2")
# expect: x = 'a' % 2  =>  255 (vk_mod) TypeError: unsupported operand type(s)
message("x = 5 % 0")
# expect: x = 5 % 0  =>  255 (vk_mod) ValueError: integer modulo by zero
message("x = 1 << 'a'")
# expect: x = 1 << 'a'  =>  255 (vk_lsh) TypeError: unsupported operand type(s)
message("x = 1 >> 'a'")
# expect: x = 1 >> 'a'  =>  255 (vk_rsh) TypeError: unsupported operand type(s)
message("x = 1 & 'a'")
# expect: x = 1 & 'a'  =>  255 (vk_bitwise_and) TypeError: unsupported operand type(s)
message("x = 1 | 'a'")
# expect: x = 1 | 'a'  =>  255 (vk_bitwise_or) TypeError: unsupported operand type(s)
message("x = 1 ^ 'a'")
# expect: x = 1 ^ 'a'  =>  255 (vk_bitwise_xor) TypeError: unsupported operand type(s)
message("x = [1].index(2)")
# expect: x = [1].index(2)  =>  255 (vk_index) ValueError: list.index(x): x not in list
message("x = 'abc'.index('z')")
# expect: x = 'abc'.index('z')  =>  255 (vk_str_index) ValueError: substring not found
message("x = 'a,b'.split('')")
# expect: x = 'a,b'.split('')  =>  255 (vk_str_split) ValueError: empty separator
message("x = [].extend(3)")
# expect: x = [].extend(3)  =>  255 (vk_extend) TypeError: unexpected type
message("x = ord('ab')")
# expect: x = ord('ab')  =>  255 (vk_ord) TypeError: ord() expected a character
message("x = ord(1)")
# expect: x = ord(1)  =>  255 (vk_type) TypeError: unexpected type
message("x = chr('a')")
# expect: x = chr('a')  =>  255 (vk_type) TypeError: unexpected type
message("x = range('3')")
# expect: x = range('3')  =>  255 (vk_type) TypeError: unexpected type
message("x = copy(5)")
# expect: x = copy(5)  =>  255 (vk_copy) TypeError: ?
message("assert(0)")
# expect: assert(0)  =>  255 (vk_assert) AssertionError
message("x = number(None)")
# expect: x = number(None)  =>  255 (vk_float) TypeError: ?
message("x = number('1', 99)")
# expect: x = number('1', 99)  =>  255 (vk_float) ValueError: invalid base
message("x = istype(1, 'none')")
# expect: x = istype(1, 'none')  =>  255 (is_type) TypeError: ?
message("x = fpack('1')")
# expect: x = fpack('1')  =>  255 (vk_type) TypeError: unexpected type
message("x = bind(1, 2)")
# expect: x = bind(1, 2)  =>  255 (vk_type) TypeError: unexpected type
message("x = setmeta({}, 1)")
# expect: x = setmeta({}, 1)  =>  255 (vk_type) TypeError: unexpected type
message("x = min()")
# expect: x = min()  =>  255 (_vk_list_set) KeyError
message("x = load('missing')")
# expect: x = load('missing')  =>  255 (vk_load) IOError: ?
message("x = mtime('missing')")
# expect: x = mtime('missing')  =>  255 (vk_mtime) IOError: ?
message("save('no/such/dir/f', 'x')")
# expect: save('no/such/dir/f', 'x')  =>  255 (vk_save) IOError: ?
message("x = load('p' * 256)")
# expect: x = load('p' * 256)  =>  255 (vk_cstr) TypeError: value too long
message("system(5)")
# expect: system(5)  =>  255 (vk_type) TypeError: unexpected type
message("x = open('data.txt', 'r'); x.close(); x.read()")
# expect: x = open('data.txt', 'r'); x.close(); x.read()  =>  255 (vk_file_read) IOError: file not open
message("exec(5, {})")
# expect: exec(5, {})  =>  255 (vk_exec) TypeError: code must be a string
message("exec(compile('x = 1', 'c.py'), 5)")
# expect: exec(compile('x = 1', 'c.py'), 5)  =>  255 (vk_exec) TypeError: globals must be a dictionary
message("x = 1(2)")
# expect: x = 1(2)  =>  255 (vk_call) TypeError: object is not callable
message("d = {}; setmeta(d, d); x = d['k']")
# expect: d = {}; setmeta(d, d); x = d['k']  =>  255 (vk_lookup) RuntimeError: maximum lookup depth exceeded
message("d = object(); d['__call__'] = d; d()")
# expect: d = object(); d['__call__'] = d; d()  =>  255 (vk_call) RuntimeError: stack overflow
message("x = 'ab' * 2000000000")
# expect: x = 'ab' * 2000000000  =>  255 (vk_str_alloc) RuntimeError: string too long
message("import no_such_module")
# expect: import no_such_module  =>  255 (_import) IOError: no module named no_such_module
