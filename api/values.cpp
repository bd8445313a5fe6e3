// Value handles, and making and looking at values from the host.
#include <cstring>
#include <string>

#include "api/host.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"

// Keeps the values a host holds alive and gives it operations on them. A handle pairs a value with
// a slot of vm->host_values, the list that roots it; h->handles records the handle under the same
// slot number, and closed slots wait in h->free_slots. vk_handle and vk_handle_close keep the
// three in step. Work that can raise runs under vk_protect, often through make_handle, while plain
// readers such as velkor_length look straight at the handle and leave the failure texts alone.
velkor_value* vk_handle(velkor* h, vk_obj v) {
  vk_vm* vm = h->vm;
  _vk_list* roots = vm->host_values.list();
  int32_t slot;
  if (!h->free_slots.empty()) {
    slot = h->free_slots.back();
    // The slot leaves the free list only after the store, so an error in the store would not lose
    // it.
    _vk_list_set(vm, roots, slot, v);
    h->free_slots.pop_back();
  } else {
    // Raises before anything changes when the list cannot grow.
    slot = roots->len;
    _vk_list_push(vm, roots, v);
    // Grows in step with the roots: with three roots before the push, slot is 3 and handles gets
    // size 4.
    h->handles.resize(static_cast<size_t>(slot) + 1);
  }
  auto* handle = new velkor_value{v, slot};
  h->handles[static_cast<size_t>(slot)] = handle;
  return handle;
}

void vk_handle_close(velkor* h, velkor_value* value) {
  vk_vm* vm = h->vm;
  // Storing None drops the root but keeps the list's length, so the slot numbers of other handles
  // stay valid.
  _vk_list_set(vm, vm->host_values.list(), value->slot, vk_none);
  // Cleared so that velkor_free does not delete the handle a second time.
  h->handles[static_cast<size_t>(value->slot)] = nullptr;
  h->free_slots.push_back(value->slot);
  delete value;
}

namespace {

// A handle to the value make() returns; null when the work fails.
template <class F>
velkor_value* make_handle(velkor* h, F&& make) {
  velkor_value* out = nullptr;
  // The status is dropped here: a null result tells the host of the failure, and velkor_error has
  // the text.
  vk_protect(h, [&] { out = vk_handle(h, make()); });
  return out;
}

// The list or dictionary of a handle, or an argument error.
vk_obj need(velkor* h, const velkor_value* v, int32_t tag, const char* message) {
  // A null handle reads as None and so fails the test for a list or dictionary.
  const vk_obj value = vk_value_of(v);
  if (!value.is(tag)) vk_host_fail(h, vk_phase::argument, message);
  return value;
}

vk_obj name_of(vk_vm* vm, const char* name) {
  return vk_str_copy(vm, name, static_cast<int64_t>(std::strlen(name)));
}

// The value under key in dictionary d's own table, or the error of the
// routine that looked: d is no dictionary, or the key is absent.
vk_obj entry_of(velkor* h, const char* routine, vk_obj d, vk_obj key) {
  vk_vm* vm = h->vm;
  // The key may be fresh from name_of with nothing else holding it, and vk_text below can
  // allocate.
  vk_pin keep(vm, key);
  if (!d.is(VK_DICT)) {
    vk_host_fail(h, vk_phase::argument, std::string("(") + routine + ") TypeError: not a dictionary");
  }
  const int32_t e = _vk_dict_slot(vm, d.dict(), key);
  if (e < 0) {
    const vk_obj t = vk_text(vm, key);
    vk_host_fail(h, vk_phase::argument, std::string("(") + routine + ") KeyError: " +
                                            std::string(t.text(), static_cast<size_t>(t.len())));
  }
  return d.dict()->entries[e].value;
}

}  // namespace

velkor_value* velkor_none(velkor* vm) {
  return make_handle(vm, [] { return vk_none; });
}

velkor_value* velkor_number(velkor* vm, double number) {
  return make_handle(vm, [&] { return vk_num(number); });
}

velkor_value* velkor_string(velkor* vm, const char* text, size_t length) {
  // The length is the host's, so zero bytes inside the text are kept.
  return make_handle(vm, [&] { return vk_str_copy(vm->vm, text, static_cast<int64_t>(length)); });
}

velkor_value* velkor_list(velkor* vm) {
  return make_handle(vm, [&] { return vk_list_new(vm->vm); });
}

velkor_value* velkor_dict(velkor* vm) {
  return make_handle(vm, [&] { return vk_dict_new(vm->vm); });
}

velkor_value* velkor_retain(velkor* vm, const velkor_value* value) {
  // A second handle to the same value in a slot of its own: a list changed through one is changed
  // for both, and each needs its own release.
  return make_handle(vm, [&] { return vk_value_of(value); });
}

void velkor_release(velkor* vm, velkor_value* value) {
  // Works outside vk_protect, so releasing a handle leaves the last failure's texts in place.
  if (value) vk_handle_close(vm, value);
}

velkor_type velkor_type_of(const velkor_value* value) {
  // The runtime's tag is passed on as it is, so the numbers of velkor_type have to match the VK_
  // tags.
  return static_cast<velkor_type>(vk_value_of(value).tag());
}

double velkor_to_number(const velkor_value* value) {
  const vk_obj v = vk_value_of(value);
  // Zero also stands for a value that is no number; velkor_type_of tells the two apart.
  return v.is(VK_NUMBER) ? v.num() : 0;
}

const char* velkor_to_string(const velkor_value* value, size_t* length) {
  const vk_obj v = vk_value_of(value);
  if (length) *length = v.is(VK_STRING) ? static_cast<size_t>(v.len()) : 0;
  // No copy is made, so the host has to keep the value alive while it uses the pointer.
  return v.is(VK_STRING) ? v.text() : nullptr;
}

const char* velkor_text(velkor* vm, const velkor_value* value, size_t* length) {
  if (length) *length = 0;
  const velkor_status st = vk_protect(vm, [&] {
    const vk_obj t = vk_text(vm->vm, vk_value_of(value));
    // Copied out because nothing holds t once the work ends. The next successful velkor_text
    // replaces the copy.
    vm->text.assign(t.text(), static_cast<size_t>(t.len()));
  });
  if (st != VELKOR_OK) return nullptr;
  if (length) *length = vm->text.size();
  return vm->text.c_str();
}

size_t velkor_length(const velkor_value* value) {
  const vk_obj v = vk_value_of(value);
  switch (v.tag()) {
    case VK_STRING: return static_cast<size_t>(v.len());
    case VK_LIST: return static_cast<size_t>(v.list()->len);
    case VK_DICT: return static_cast<size_t>(v.dict()->len);
    default: return 0;
  }
}

velkor_value* velkor_list_get(velkor* vm, const velkor_value* list, size_t index) {
  return make_handle(vm, [&] {
    _vk_list* l = need(vm, list, VK_LIST, "TypeError: not a list").list();
    if (index >= static_cast<size_t>(l->len)) {
      vk_host_fail(vm, vk_phase::argument, "KeyError: index out of range");
    }
    return l->items[index];
  });
}

velkor_status velkor_list_set(velkor* vm, const velkor_value* list, size_t index,
                              const velkor_value* item) {
  return vk_protect(vm, [&] {
    _vk_list* l = need(vm, list, VK_LIST, "TypeError: not a list").list();
    // Compared as size_t before the cast to int32_t below: 4294967296 is refused here, while
    // narrowed first it would become 0.
    if (index >= static_cast<size_t>(l->len)) {
      vk_host_fail(vm, vk_phase::argument, "KeyError: index out of range");
    }
    _vk_list_set(vm->vm, l, static_cast<int32_t>(index), vk_value_of(item));
  });
}

velkor_status velkor_list_append(velkor* vm, const velkor_value* list, const velkor_value* item) {
  return vk_protect(vm, [&] {
    _vk_list* l = need(vm, list, VK_LIST, "TypeError: not a list").list();
    // Slots are numbered with int32_t, so a full list is refused before the push.
    if (l->len == INT32_MAX) {
      vk_host_fail(vm, vk_phase::argument, "RuntimeError: list too long");
    }
    _vk_list_push(vm->vm, l, vk_value_of(item));
  });
}

velkor_value* velkor_dict_get(velkor* vm, const velkor_value* dict, const velkor_value* key) {
  return make_handle(vm, [&] {
    // An absent key is a failure and gives null, while an entry holding None gives a handle.
    return entry_of(vm, "velkor_dict_get", vk_value_of(dict), vk_value_of(key));
  });
}

velkor_status velkor_dict_set(velkor* vm, const velkor_value* dict, const velkor_value* key,
                              const velkor_value* value) {
  return vk_protect(vm, [&] {
    vk_obj d = need(vm, dict, VK_DICT, "TypeError: not a dictionary");
    _vk_dict_store(vm->vm, d.dict(), vk_value_of(key), vk_value_of(value));
  });
}

velkor_value* velkor_get_field(velkor* vm, const velkor_value* dict, const char* name) {
  return make_handle(vm, [&] {
    return entry_of(vm, "velkor_get_field", vk_value_of(dict), name_of(vm->vm, name));
  });
}

velkor_status velkor_set_field(velkor* vm, const velkor_value* dict, const char* name,
                               const velkor_value* value) {
  return vk_protect(vm, [&] {
    vk_obj d = need(vm, dict, VK_DICT, "TypeError: not a dictionary");
    vk_obj key = name_of(vm->vm, name);
    // Nothing else refers to the new key until it is in the table, and adding an entry may
    // allocate.
    vk_pin keep(vm->vm, key);
    _vk_dict_store(vm->vm, d.dict(), key, vk_value_of(value));
  });
}

// Steps through the table by position, starting from a cursor of 0. With entries at positions 0
// and 2, the first call returns entry 0 and sets the cursor to 1, the second returns entry 2 and
// sets it to 3, and the third returns 0. A failure to make the handles returns 0 as well. The
// handles given out are the host's to release.
int velkor_dict_next(velkor* vm, const velkor_value* dict, size_t* cursor, velkor_value** key,
                     velkor_value** value) {
  if (key) *key = nullptr;
  if (value) *value = nullptr;
  const vk_obj d = vk_value_of(dict);
  if (!d.is(VK_DICT)) return 0;
  const _vk_dict* table = d.dict();
  // The cursor is the position of the next entry to look at.
  const int32_t e = *cursor < static_cast<size_t>(table->used)
                        ? _vk_dict_next(table, static_cast<int32_t>(*cursor))
                        : -1;
  if (e >= 0) {
    *cursor = static_cast<size_t>(e) + 1;
    // The dictionary's own handle keeps key and value alive if vk_protect collects as it starts.
    const _vk_entry entry = table->entries[e];
    velkor_status st = vk_protect(vm, [&] {
      if (key) *key = vk_handle(vm, entry.key);
      if (value) *value = vk_handle(vm, entry.value);
    });
    if (st != VELKOR_OK) {
      // The key's handle may exist already when making the value's fails; it is closed so that a
      // failed step hands out nothing.
      if (key && *key) velkor_release(vm, *key);
      if (key) *key = nullptr;
      return 0;
    }
    return 1;
  }
  return 0;
}
