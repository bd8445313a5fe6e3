// The error kinds, defined once: the classes of Python's tree of
// exceptions as far as velkor raises them. Each row: id, class name, the
// id of its base (BaseException's is its own), and the module that holds
// it ("" for the builtins: the class is a builtin name too).
//
// Include this file wherever a table of kinds is needed, defining
// VK_ERROR_KIND(id, name, base, module) first.
#ifndef VK_ERROR_KIND
#error "define VK_ERROR_KIND(id, name, base, module) before including runtime/errors.h"
#endif

VK_ERROR_KIND(BASE_EXCEPTION, "BaseException", BASE_EXCEPTION, "")
VK_ERROR_KIND(SYSTEM_EXIT, "SystemExit", BASE_EXCEPTION, "")
VK_ERROR_KIND(KEYBOARD_INTERRUPT, "KeyboardInterrupt", BASE_EXCEPTION, "")
VK_ERROR_KIND(EXCEPTION, "Exception", BASE_EXCEPTION, "")
VK_ERROR_KIND(ARITHMETIC_ERROR, "ArithmeticError", EXCEPTION, "")
VK_ERROR_KIND(ZERO_DIVISION_ERROR, "ZeroDivisionError", ARITHMETIC_ERROR, "")
VK_ERROR_KIND(OVERFLOW_ERROR, "OverflowError", ARITHMETIC_ERROR, "")
VK_ERROR_KIND(LOOKUP_ERROR, "LookupError", EXCEPTION, "")
VK_ERROR_KIND(KEY_ERROR, "KeyError", LOOKUP_ERROR, "")
VK_ERROR_KIND(INDEX_ERROR, "IndexError", LOOKUP_ERROR, "")
VK_ERROR_KIND(NAME_ERROR, "NameError", EXCEPTION, "")
VK_ERROR_KIND(UNBOUND_LOCAL_ERROR, "UnboundLocalError", NAME_ERROR, "")
VK_ERROR_KIND(ATTRIBUTE_ERROR, "AttributeError", EXCEPTION, "")
VK_ERROR_KIND(TYPE_ERROR, "TypeError", EXCEPTION, "")
VK_ERROR_KIND(VALUE_ERROR, "ValueError", EXCEPTION, "")
VK_ERROR_KIND(UNICODE_ERROR, "UnicodeError", VALUE_ERROR, "")
VK_ERROR_KIND(UNICODE_DECODE_ERROR, "UnicodeDecodeError", UNICODE_ERROR, "")
VK_ERROR_KIND(JSON_DECODE_ERROR, "JSONDecodeError", VALUE_ERROR, "json.decoder")
VK_ERROR_KIND(RUNTIME_ERROR, "RuntimeError", EXCEPTION, "")
VK_ERROR_KIND(RECURSION_ERROR, "RecursionError", RUNTIME_ERROR, "")
VK_ERROR_KIND(NOT_IMPLEMENTED_ERROR, "NotImplementedError", RUNTIME_ERROR, "")
VK_ERROR_KIND(OS_ERROR, "OSError", EXCEPTION, "")
VK_ERROR_KIND(FILE_NOT_FOUND_ERROR, "FileNotFoundError", OS_ERROR, "")
VK_ERROR_KIND(PERMISSION_ERROR, "PermissionError", OS_ERROR, "")
VK_ERROR_KIND(IS_A_DIRECTORY_ERROR, "IsADirectoryError", OS_ERROR, "")
VK_ERROR_KIND(FILE_EXISTS_ERROR, "FileExistsError", OS_ERROR, "")
VK_ERROR_KIND(NOT_A_DIRECTORY_ERROR, "NotADirectoryError", OS_ERROR, "")
VK_ERROR_KIND(INTERRUPTED_ERROR, "InterruptedError", OS_ERROR, "")
VK_ERROR_KIND(UNSUPPORTED_OPERATION, "UnsupportedOperation", OS_ERROR, "io")
VK_ERROR_KIND(ASSERTION_ERROR, "AssertionError", EXCEPTION, "")
VK_ERROR_KIND(STOP_ITERATION, "StopIteration", EXCEPTION, "")
VK_ERROR_KIND(MEMORY_ERROR, "MemoryError", EXCEPTION, "")
VK_ERROR_KIND(SYNTAX_ERROR, "SyntaxError", EXCEPTION, "")
VK_ERROR_KIND(RE_ERROR, "error", EXCEPTION, "re")
