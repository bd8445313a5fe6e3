// Argument checking by type tag.
#include "runtime/value.h"

#include "runtime/raise.h"

vk_obj vk_type(vk_vm* vm, int32_t tag, vk_obj v) {
  if (v.tag() != tag) vk_raise_msg(vm, "TypeError: unexpected type");
  return v;
}
