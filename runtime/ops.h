// Operators, comparison, truth and conversion to text.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "runtime/value.h"

vk_obj vk_add(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_sub(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_mul(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_div(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_pow(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_mod(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_lsh(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_rsh(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_bitwise_and(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_bitwise_or(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_bitwise_xor(vk_vm* vm, vk_obj a, vk_obj b);
vk_obj vk_bitwise_not(vk_vm* vm, vk_obj a);

int vk_truth(vk_vm* vm, vk_obj v);
int32_t vk_cmp(vk_vm* vm, vk_obj a, vk_obj b);
// The text form of a value other than a string (vk_text).
vk_obj _vk_text_of(vk_vm* vm, vk_obj v);
// The text form of v: a string is its own, inline, which joins and
// concatenations meet most.
inline vk_obj vk_text(vk_vm* vm, vk_obj v) { return v.is(VK_STRING) ? v : _vk_text_of(vm, v); }
// Python's name for the type of v, for messages: 'int' for a whole number,
// 'float' for another, 'str', 'list', 'dict', 'NoneType', 'function'.
const char* vk_python_type(vk_obj v);

// Truncations used by the operators: toward zero, saturating where the
// number does not fit (NaN gives 0). Inline: every index and modulo uses
// them. The processor's conversion gives the most negative integer for
// every number it cannot convert, so only that result needs a second look.
inline int32_t vk_to_i32(double d) {
  const int32_t n = _mm_cvttsd_si32(_mm_set_sd(d));
  if (n != INT32_MIN) return n;
  if (std::isnan(d)) return 0;
  return d > 0 ? INT32_MAX : INT32_MIN;
}
inline int64_t vk_to_i64(double d) {
  const int64_t n = _mm_cvttsd_si64(_mm_set_sd(d));
  if (n != INT64_MIN) return n;
  if (std::isnan(d)) return 0;
  return d > 0 ? INT64_MAX : INT64_MIN;
}
