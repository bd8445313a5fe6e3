// The errors of the operators, and Python's names of velkor's types.
#include "runtime/ops_errors.h"

#include <cmath>
#include <cstdint>

#include "runtime/exception.h"
#include "runtime/ops.h"
#include "runtime/string.h"

namespace {

// A number Python would hold as an int.
bool is_whole(const vk_obj& v) { return std::isfinite(v.num()) && std::trunc(v.num()) == v.num(); }

}  // namespace

const char* vk_python_type(vk_obj v) {
  switch (v.tag()) {
    // One number type covers two of Python's: 3.0 gives "int", while 0.5, an infinity or a NaN
    // gives "float".
    case VK_NUMBER: return is_whole(v) ? "int" : "float";
    case VK_STRING: return "str";
    case VK_LIST: return "list";
    case VK_DICT: return "dict";
    case VK_NONE: return "NoneType";
    case VK_FNC: return "function";
    default: return "object";
  }
}

void vk_operand_types(vk_vm* vm, const char* op, vk_obj a, vk_obj b) {
  vk_raise_error(vm, VK_E_OPERAND_TYPES, op, vk_python_type(a), vk_python_type(b));
}

void vk_add_types(vk_vm* vm, vk_obj a, vk_obj b) {
  // The left operand alone chooses: "a" + 1 gets the concatenation message, while 1 + "a" falls
  // through to the general operand error.
  if (a.tag() == VK_STRING || a.tag() == VK_LIST) {
    vk_raise_error(vm, VK_E_CONCATENATE, vk_python_type(a), vk_python_type(b), vk_python_type(a));
  }
  vk_operand_types(vm, "+", a, b);
}

void vk_mul_types(vk_vm* vm, vk_obj a, vk_obj b) {
  // A list with a number, in either order, must be tested first, since the sequence checks below
  // would match it too.
  if ((a.tag() == VK_LIST && b.tag() == VK_NUMBER) || (a.tag() == VK_NUMBER && b.tag() == VK_LIST)) {
    vk_raise_error(vm, VK_E_LIST_REPEAT);
  }
  // With two sequences the left one counts as the sequence, so "a" * [1] names list as the
  // offending type.
  if (a.tag() == VK_STRING || a.tag() == VK_LIST) {
    vk_raise_error(vm, VK_E_MULTIPLY_SEQUENCE, vk_python_type(b));
  }
  if (b.tag() == VK_STRING || b.tag() == VK_LIST) {
    vk_raise_error(vm, VK_E_MULTIPLY_SEQUENCE, vk_python_type(a));
  }
  vk_operand_types(vm, "*", a, b);
}

void vk_zero_division(vk_vm* vm, vk_obj a, vk_obj b, vk_message whole,
                      vk_message fraction) {
  // Both operands must be whole: 5 by 0 picks whole, 5.5 by 0 picks fraction.
  vk_raise_error(vm, is_whole(a) && is_whole(b) ? whole : fraction);
}

void vk_type_error(vk_vm* vm, vk_message id, vk_obj v) { vk_raise_error(vm, id, vk_python_type(v)); }

vk_obj vk_dict_text(vk_vm* vm, vk_obj v) {
  if (vk_is_exception(vm, v)) return vk_exc_text(vm, v);
  return vk_format(vm, "<dict 0x%x>", static_cast<unsigned>(reinterpret_cast<uintptr_t>(v.dict())));
}
