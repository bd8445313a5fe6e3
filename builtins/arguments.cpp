// Arguments of the native modules' functions.
#include "builtins/arguments.h"

#include <cmath>
#include <cstring>

#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

// Checks a native call's arguments: the count is read from vm->params without taking any, values
// are tested one by one, and a failed test raises a TypeError prefixed with the full "module.f"
// name.
constexpr const char* TOO_MANY = "(%s) TypeError: %s() takes at most %d argument%s (%d given)%s";
constexpr const char* KEYWORDS_HINT = "; keyword arguments are not taken yet";
constexpr const char* KEYWORDS_FOR =
    "(%s) TypeError: %s() got a dictionary for %s; keyword arguments are not taken yet";
constexpr const char* NOT_INTEGER =
    "(%s) TypeError: '%s' object cannot be interpreted as an integer%s";

// "f" of "module.f".
const char* short_name(const char* who) {
  const char* dot = std::strrchr(who, '.');
  return dot ? dot + 1 : who;
}

// Infinity equals its own truncation, so the finite test is what rejects it; 2.0 passes, 2.5 does
// not.
bool is_whole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

}  // namespace

void vk_args_at_most(vk_vm* vm, const char* who, int32_t n) {
  const _vk_list* params = vm->params.list();
  if (params->len <= n) return;
  // A keyword dictionary comes last.
  const bool keywords = params->items[params->len - 1].is(VK_DICT);
  // For copy.copy with n = 1 and two arguments: "copy() takes at most 1 argument (2 given)".
  vk_raise_text(vm, vk_format(vm, TOO_MANY, who, short_name(who), n, n == 1 ? "" : "s", params->len,
                         keywords ? KEYWORDS_HINT : ""));
}

// The result may exceed any integer type, so check its range before casting.
double vk_whole_value(vk_vm* vm, const char* who, vk_obj v) {
  if (v.is(VK_NUMBER) && is_whole(v.num())) return v.num();
  // A number that gets here is fractional, infinite or NaN.
  const char* type = v.is(VK_NUMBER) ? "float" : vk_python_type(v);
  vk_raise_text(vm, vk_format(vm, NOT_INTEGER, who, type, v.is(VK_DICT) ? KEYWORDS_HINT : ""));
}

double vk_next_whole(vk_vm* vm, const char* who) {
  return vk_whole_value(vm, who, vk_next_param(vm));
}

// Call this before vk_whole_value, whose error would not name the parameter.
void vk_not_keywords(vk_vm* vm, const char* who, vk_obj v, const char* what) {
  if (v.is(VK_DICT)) vk_raise_text(vm, vk_format(vm, KEYWORDS_FOR, who, short_name(who), what));
}
