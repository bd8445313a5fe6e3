// Data values that count their own release, to see exactly when the
// collector frees an object.
#pragma once

#include "runtime/function.h"
#include "runtime/value.h"

inline int released = 0;

inline void count_release(vk_vm*, vk_obj) { released++; }

inline vk_obj tracked(vk_vm* vm) {
  vk_obj d = vk_data_new(vm, 1, nullptr);
  d.data()->release = count_release;
  return d;
}
