// Argument checking by type tag.
#include "runtime/value.h"

#include "runtime/raise.h"

vk_obj vk_type(vk_vm* vm, int32_t tag, vk_obj v) {
  if (v.tag() != tag) vk_raise_error(vm, VK_E_UNEXPECTED_TYPE);
  return v;
}
