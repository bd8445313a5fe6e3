// The errors of the operators, raised out of line so that the operators'
// own paths stay as short as they were (runtime/ops.cpp).
#pragma once

#include "runtime/raise.h"
#include "runtime/value.h"

// "unsupported operand type(s) for op: 'a' and 'b'".
[[noreturn]] void vk_operand_types(vk_vm* vm, const char* op, vk_obj a, vk_obj b);
// + of a string or a list and another value ("can only concatenate"), or of
// two values + takes neither of.
[[noreturn]] void vk_add_types(vk_vm* vm, vk_obj a, vk_obj b);
// * of values it neither multiplies nor repeats.
[[noreturn]] void vk_mul_types(vk_vm* vm, vk_obj a, vk_obj b);
// A division or remainder by zero: message whole when both operands are
// whole numbers (Python's ints), else fraction.
[[noreturn]] void vk_zero_division(vk_vm* vm, vk_obj a, vk_obj b, vk_message whole,
                                   vk_message fraction);
// Raises message id, whose one argument is the type of v (Python's name).
[[noreturn]] void vk_type_error(vk_vm* vm, vk_message id, vk_obj v);
// The text of a dictionary: an exception's message, else its address.
vk_obj vk_dict_text(vk_vm* vm, vk_obj v);
