// Operators, comparison, truth and conversion to text.
#pragma once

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
vk_obj vk_text(vk_vm* vm, vk_obj v);
void vk_write_text(vk_vm* vm, vk_obj v);

// Truncations used by the operators: toward zero, saturating where the
// number does not fit (NaN gives 0). Inline: every index and modulo uses them.
inline int32_t vk_to_i32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}
inline int64_t vk_to_i64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 0x1p63) return INT64_MAX;
  if (d <= -0x1p63) return INT64_MIN;
  return static_cast<int64_t>(d);
}
