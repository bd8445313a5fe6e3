// The runtime's error messages, defined once. Each row: id, the kind (a
// class of runtime/errors.h) and the message, a printf format whose
// arguments the raise gives (vk_raise_error, runtime/raise.h). The texts
// are Python's where Python raises the same error.
//
// Include this file wherever a table of messages is needed, defining
// VK_MESSAGE(id, kind, format) first.
#ifndef VK_MESSAGE
#error "define VK_MESSAGE(id, kind, format) before including runtime/messages.h"
#endif

// Operators.
VK_MESSAGE(OPERAND_TYPES, TypeError, "unsupported operand type(s) for %s: '%s' and '%s'")
VK_MESSAGE(CONCATENATE, TypeError, "can only concatenate %s (not \"%s\") to %s")
VK_MESSAGE(UNARY_TYPE, TypeError, "bad operand type for unary %s: '%s'")
VK_MESSAGE(MULTIPLY_SEQUENCE, TypeError, "can't multiply sequence by non-int of type '%s'")
VK_MESSAGE(LIST_REPEAT, TypeError, "repetition of a list ([x] * n) is not supported yet")
VK_MESSAGE(STRING_FORMAT, TypeError, "string formatting with %% is not supported yet")
VK_MESSAGE(DIVISION_BY_ZERO, ZeroDivisionError, "division by zero")
VK_MESSAGE(FLOAT_DIVISION_BY_ZERO, ZeroDivisionError, "float division by zero")
VK_MESSAGE(MODULO_BY_ZERO, ZeroDivisionError, "integer modulo by zero")
VK_MESSAGE(FLOAT_MODULO_BY_ZERO, ZeroDivisionError, "float modulo")
VK_MESSAGE(ZERO_TO_NEGATIVE_POWER, ZeroDivisionError, "0.0 cannot be raised to a negative power")
VK_MESSAGE(NOT_COMPARABLE, TypeError, "'<' not supported between instances of '%s' and '%s'")

// Names, items and containers.
VK_MESSAGE(NAME_NOT_DEFINED, NameError, "name '%.*s' is not defined")
VK_MESSAGE(LIST_INDEX, IndexError, "list index out of range")
VK_MESSAGE(LIST_ASSIGNMENT_INDEX, IndexError, "list assignment index out of range")
VK_MESSAGE(STRING_INDEX, IndexError, "string index out of range")
VK_MESSAGE(POP_EMPTY, IndexError, "pop from empty list")
VK_MESSAGE(NOT_SUBSCRIPTABLE, TypeError, "'%s' object is not subscriptable")
VK_MESSAGE(BAD_INDEX, TypeError, "list indices must be integers or slices, not %s")
VK_MESSAGE(STRING_BAD_INDEX, TypeError, "string indices must be integers, not '%s'")
VK_MESSAGE(SLICE_INDEX, TypeError, "slice indices must be integers or None")
VK_MESSAGE(NO_ITEM_ASSIGNMENT, TypeError, "'%s' object does not support item assignment")
VK_MESSAGE(NO_ITEM_DELETION, TypeError, "'%s' object doesn't support item deletion")
VK_MESSAGE(LIST_ITEM_DELETION, TypeError, "deleting an item of a list (del xs[i]) is not supported yet")
VK_MESSAGE(NOT_ITERABLE, TypeError, "'%s' object is not iterable")
VK_MESSAGE(NOT_CONTAINER, TypeError, "argument of type '%s' is not iterable")
VK_MESSAGE(IN_STRING, TypeError, "'in <string>' requires string as left operand, not %s")
VK_MESSAGE(NO_LEN, TypeError, "object of type '%s' has no len()")
VK_MESSAGE(UNHASHABLE, TypeError, "unhashable type: '%s'")
VK_MESSAGE(TABLE_FULL, RuntimeError, "dictionary has no free slot")
VK_MESSAGE(ITERATION_COUNTER, TypeError, "iteration over non-sequence")
VK_MESSAGE(DICT_CHANGED_SIZE, RuntimeError, "dictionary changed size during iteration")
VK_MESSAGE(LIST_TOO_LONG, RuntimeError, "list too long")
VK_MESSAGE(STRING_TOO_LONG, RuntimeError, "string too long")
VK_MESSAGE(UNEXPECTED_TYPE, TypeError, "unexpected type")
VK_MESSAGE(MISSING_ARGUMENT, TypeError, "a required argument is missing")

// Conversions.
VK_MESSAGE(INT_LITERAL, ValueError, "invalid literal for int() with base %d: %s")
VK_MESSAGE(FLOAT_LITERAL, ValueError, "could not convert string to float: %s")
VK_MESSAGE(INT_ARGUMENT, TypeError,
           "int() argument must be a string, a bytes-like object or a real number, not '%s'")
VK_MESSAGE(FLOAT_ARGUMENT, TypeError, "float() argument must be a string or a real number, not '%s'")
VK_MESSAGE(INT_BASE, ValueError, "int() base must be >= 2 and <= 36, or 0")
VK_MESSAGE(INT_NON_STRING_BASE, TypeError, "int() can't convert non-string with explicit base")
VK_MESSAGE(FLOAT_ARGUMENTS, TypeError, "float expected at most 1 argument, got %d")
VK_MESSAGE(INFINITY_TO_INT, OverflowError, "cannot convert float infinity to integer")
VK_MESSAGE(NAN_TO_INT, ValueError, "cannot convert float NaN to integer")

VK_MESSAGE(NUMBER_ARGUMENT, TypeError, "number() takes a number or a text of at most 31 bytes")
VK_MESSAGE(COPY_ARGUMENT, TypeError, "copy() takes a list or a dictionary, not '%s'")
VK_MESSAGE(ISTYPE_NAME, TypeError,
           "istype() takes the name of a type: string, list, dict, number, fnc or method")
VK_MESSAGE(UNKNOWN_PART, RuntimeError, "the collector met a part of no known type")

// Calls.
VK_MESSAGE(NOT_CALLABLE, TypeError, "'%s' object is not callable")
VK_MESSAGE(MISSING_ARGUMENTS, TypeError, "%s() missing %d required positional argument%s: %s")
VK_MESSAGE(TOO_MANY_ARGUMENTS, TypeError, "%s() takes %d positional argument%s but %d %s given")
VK_MESSAGE(ARGUMENTS_RANGE, TypeError, "%s() takes from %d to %d positional arguments but %d %s given")
VK_MESSAGE(ARGUMENT_LIST, TypeError, "argument list expected")
VK_MESSAGE(CODE_NOT_STRING, TypeError, "code is not a string")
VK_MESSAGE(RECURSION, RecursionError, "maximum recursion depth exceeded")
