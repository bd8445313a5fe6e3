// Item access, membership, deletion, iteration and length.
//
// vk_get and vk_set sit on the dispatch loop's hot path: a number index into
// a list and a key into a dictionary are tested before anything else.
#include "runtime/access.h"

#include <algorithm>
#include <cstring>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/ops_errors.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

// Reads the length and bytes of k with no tag check, so callers must already know k is a string.
// Lengths are compared first, which keeps memcmp within both texts.
bool names(vk_obj k, const char* name) {
  size_t n = std::strlen(name);
  return static_cast<size_t>(k.len()) == n && std::memcmp(k.text(), name, n) == 0;
}

// The result is the row's position in its table, and vk_method_index builds on that same order to
// number the method values.
template <size_t N>
int32_t find_method(const vk_named_routine (&rows)[N], vk_obj k) {
  for (size_t i = 0; i < N; i++) {
    if (names(k, rows[i].name)) return static_cast<int32_t>(i);
  }
  return -1;
}

// A read makes a new bound method every time.
template <size_t N>
bool bind_method(vk_vm* vm, const vk_named_routine (&rows)[N], vk_obj self, vk_obj k, vk_obj* out) {
  const int32_t i = find_method(rows, k);
  // An unknown name leaves *out untouched, so callers can go on to other meanings of the string or
  // to their error.
  if (i < 0) return false;
  *out = vk_fnc_bound(vm, self, rows[i].routine);
  return true;
}

// vk_vm::method_values holds the list methods, then the string methods.
static_assert(VK_LIST_METHODS + VK_STRING_METHODS == VK_METHOD_VALUES);

// A slice bound: a number truncated, None for the default.
int32_t slice_bound(vk_vm* vm, vk_obj key, int32_t index, int32_t def) {
  // Goes through vk_get, so a key list too short to hold this position raises an index error; only
  // an explicit None selects the default.
  vk_obj b = vk_get(vm, key, vk_num(index));
  if (b.tag() == VK_NUMBER) return vk_to_i32(b.num());
  if (b.tag() == VK_NONE) return def;
  vk_raise_error(vm, VK_E_SLICE_INDEX);
}

// self[a:b] for a key [a, b]; anything without a length raises from vk_len.
vk_obj slice(vk_vm* vm, vk_obj self, vk_obj key) {
  int32_t len = vk_to_i32(vk_len(vm, self).num());
  int32_t a = slice_bound(vm, key, 0, 0);
  int32_t b = slice_bound(vm, key, 1, len);
  // With length 5, [-3, None] gives a = 2 and b = 5, three items; a start of -9 becomes -4 and is
  // then raised to 0.
  if (a < 0) a += len;
  a = std::max(0, a);
  if (b < 0) b += len;
  // An end still below zero needs no clamp of its own: a is at least 0 by now, so the b <= a test
  // makes that slice empty.
  b = std::min(len, b);
  // Normalised once here: vk_str_slice would count a still negative end
  // from the end a second time.
  if (b <= a) a = b = 0;
  if (self.tag() == VK_LIST) {
    return vk_list_from(vm, b - a, b > a ? self.list()->items + a : nullptr);
  }
  return vk_str_slice(vm, self, a, b);
}

// Sources are tried in order: the get hook of an object, then vk_lookup for every kind but raw,
// and last the dictionary's own table, which raises a key error when k is absent.
vk_obj dict_get(vk_vm* vm, vk_obj self, vk_obj k) {
  vk_obj found;
  if (self.kind() == VK_DICT_OBJECT && vk_lookup_hook(vm, self, VK_HOOK_GET, &found)) {
    return vk_call(vm, found, vk_params_of(vm, 1, k));
  }
  if (self.kind() != VK_DICT_RAW && vk_lookup(vm, self, k, &found)) return found;
  return _vk_dict_get(vm, self.dict(), k);
}

// Number keys never get here, since vk_get has already returned the item or raised.
vk_obj list_get(vk_vm* vm, vk_obj self, vk_obj k) {
  _vk_list* list = self.list();
  switch (k.tag()) {
    case VK_STRING: {
      vk_obj method;
      if (bind_method(vm, vk_list_methods, self, k, &method)) return method;
      if (names(k, "*")) {
        // Moves the items out: the remaining arguments of a call.
        vk_obj rest = _vk_list_clone(vm, self);
        // Must follow the clone, which would otherwise copy an emptied list.
        list->len = 0;
        return rest;
      }
      break;
    }
    case VK_NONE: return _vk_list_take(vm, list, 0);
    case VK_LIST: return slice(vm, self, k);
    default: break;
  }
  vk_type_error(vm, VK_E_BAD_INDEX, k);
}

vk_obj string_get(vk_vm* vm, vk_obj self, vk_obj k) {
  switch (k.tag()) {
    case VK_NUMBER: {
      int32_t n = vk_to_i32(k.num());
      // With length 5, -1 becomes 4, while -6 becomes -1 and fails the range test below.
      if (n < 0) n += self.len();
      if (n >= 0 && n < self.len()) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        return vk_str_char(vm, static_cast<uint8_t>(self.text()[n]));
      }
      vk_raise_error(vm, VK_E_STRING_INDEX);
    }
    case VK_STRING: {
      vk_obj method;
      if (bind_method(vm, vk_string_methods, self, k, &method)) return method;
      break;
    }
    case VK_LIST: return slice(vm, self, k);
    default: break;
  }
  vk_type_error(vm, VK_E_STRING_BAD_INDEX, k);
}

[[noreturn]] void not_storable(vk_vm* vm, const vk_obj& self) {
  vk_type_error(vm, VK_E_NO_ITEM_ASSIGNMENT, self);
}

}  // namespace

int32_t vk_method_index(const vk_obj& self, const vk_obj& k) {
  if (!k.is(VK_STRING)) return -1;
  if (self.is(VK_LIST)) return find_method(vk_list_methods, k);
  if (self.is(VK_STRING)) {
    const int32_t i = find_method(vk_string_methods, k);
    // A miss has to stay -1: adding the offset to it would give the index of the last list method.
    return i < 0 ? -1 : VK_LIST_METHODS + i;
  }
  return -1;
}

void vk_make_method_values(vk_vm* vm) {
  for (int32_t i = 0; i < VK_METHOD_VALUES; i++) {
    // Must number the routines exactly as vk_method_index does: list rows first, string rows
    // shifted by VK_LIST_METHODS.
    vk_native routine =
        i < VK_LIST_METHODS ? vk_list_methods[i].routine : vk_string_methods[i - VK_LIST_METHODS].routine;
    vm->method_values[i] = vk_fnc_native(vm, routine);
  }
}

vk_obj vk_get(vk_vm* vm, vk_obj self, vk_obj k) {
  if (const vk_obj* item = _vk_list_item(self, k)) return *item;
  // No item for a number key means the index is out of range.
  if (self.is(VK_LIST) && k.is(VK_NUMBER)) _vk_list_index_error(vm);
  switch (self.tag()) {
    case VK_DICT: return dict_get(vm, self, k);
    case VK_LIST: return list_get(vm, self, k);
    case VK_STRING: return string_get(vm, self, k);
    default: break;
  }
  // Only values that are not dictionaries, lists or strings reach this, so a slice of a number
  // reports the missing length, not that it can't be subscripted.
  if (k.tag() == VK_LIST) return slice(vm, self, k);
  vk_type_error(vm, VK_E_NOT_SUBSCRIPTABLE, self);
}

int vk_try_get(vk_vm* vm, vk_obj* out, vk_obj self, vk_obj k) {
  if (self.tag() == VK_DICT) {
    // Neither the get hook nor vk_lookup is consulted, so a key that vk_get would find through
    // them counts as absent.
    _vk_dict* dict = self.dict();
    int32_t e = _vk_dict_slot(vm, dict, k);
    if (e < 0) return 0;
    *out = dict->entries[e].value;
  } else {
    // Only the empty list is excused; a bad index into a longer list, or into a string, still
    // raises from vk_get.
    if (self.tag() == VK_LIST && self.list()->len == 0) return 0;
    *out = vk_get(vm, self, k);
  }
  vk_gc_mark(vm, *out);
  return 1;
}

void vk_set(vk_vm* vm, vk_obj self, vk_obj k, vk_obj v) {
  if (self.tag() == VK_LIST) {
    _vk_list* list = self.list();
    switch (k.tag()) {
      case VK_NUMBER: _vk_list_set(vm, list, vk_to_i32(k.num()), v); return;
      case VK_NONE: _vk_list_push(vm, list, v); return;
      case VK_STRING:
        // The target is often the argument list being filled, so extend it
        // in place rather than through a call, which would empty it first.
        if (names(k, "*") && v.tag() == VK_LIST) {
          _vk_list_extend(vm, list, v);
          return;
        }
        break;
      default: break;
    }
    vk_type_error(vm, VK_E_BAD_INDEX, k);
  }
  if (self.tag() != VK_DICT) not_storable(vm, self);
  vk_obj hook;
  if (self.kind() == VK_DICT_OBJECT && vk_lookup_hook(vm, self, VK_HOOK_SET, &hook)) {
    // The hook replaces the store: its result is dropped and the table is not written here.
    vk_call(vm, hook, vk_params_of(vm, 2, k, v));
    return;
  }
  _vk_dict_store(vm, self.dict(), k, v);
}

void vk_del(vk_vm* vm, vk_obj self, vk_obj k) {
  if (self.tag() == VK_LIST) vk_raise_error(vm, VK_E_LIST_ITEM_DELETION);
  if (self.tag() != VK_DICT) vk_type_error(vm, VK_E_NO_ITEM_DELETION, self);
  _vk_dict_del(vm, self.dict(), k);
}

vk_obj vk_has(vk_vm* vm, vk_obj self, vk_obj k) {
  switch (self.tag()) {
    // Tests the dictionary's own table, without hooks or vk_lookup, so this can answer 0 for a key
    // that vk_get still resolves.
    case VK_DICT: return vk_num(_vk_dict_slot(vm, self.dict(), k) != -1);
    case VK_LIST: return vk_num(_vk_list_search(vm, self.list(), k) != -1);
    case VK_STRING:
      if (k.tag() == VK_STRING) return vk_num(vk_str_find(vm, self, k) != -1);
      vk_type_error(vm, VK_E_IN_STRING, k);
    default: break;
  }
  vk_type_error(vm, VK_E_NOT_CONTAINER, self);
}

bool vk_iter(vk_vm* vm, vk_obj self, vk_obj* counter, vk_obj* item) {
  if (!counter->is(VK_NUMBER)) vk_raise_error(vm, VK_E_ITERATION_COUNTER);
  // Has to come before the counter is read as a number: after its first step a dictionary's
  // counter holds a stamp and a packed position under the number tag.
  if (self.is(VK_DICT)) return _vk_dict_step(vm, self.dict(), counter, item);
  if (!self.is(VK_LIST) && !self.is(VK_STRING)) {
    vk_type_error(vm, VK_E_NOT_ITERABLE, self);
  }
  const double k = counter->num();
  // The length is read again at each step, so items appended during the loop are visited too.
  // Written as a negation so that a NaN counter ends the loop.
  if (!(k < vk_len(vm, self).num())) return false;
  *item = vk_get(vm, self, *counter);
  *counter = vk_num(k + 1);
  return true;
}

vk_obj vk_len(vk_vm* vm, vk_obj v) {
  switch (v.tag()) {
    case VK_STRING: return vk_num(v.len());
    // Counts live entries: _vk_dict_del lowers len at once, while used keeps counting the deleted
    // entry until a rebuild.
    case VK_DICT: return vk_num(v.dict()->len);
    case VK_LIST: return vk_num(v.list()->len);
    default: break;
  }
  vk_type_error(vm, VK_E_NO_LEN, v);
}
