// String methods (join, split, index, strip, replace; the receiver arrives as
// the first argument) and the character builtins str, chr and ord.
#include <cstring>

#include "builtins/builtins.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

// Appends n bytes at src to the text being built at p.
static void vk_put(char*& p, const char* src, int64_t n) {
  if (n > 0) std::memcpy(p, src, static_cast<size_t>(n));
  p += n;
}

vk_obj vk_str_join(vk_vm* vm) {
  vk_obj sep = vk_next_typed(vm, VK_STRING);
  vk_obj items = vk_next_typed(vm, VK_LIST);
  // Text forms of non-strings register new strings; keep both arguments
  // reachable however many collections that runs.
  vk_pin keep_sep(vm, sep);
  vk_pin keep_items(vm, items);
  _vk_list* list = items.list();
  const int32_t n = list->len;
  int64_t total = 0;
  vk_in_pieces<VK_ITEM_BYTES>(vm, n, [&](int64_t at, int64_t len) {
    for (int64_t i = at; i < at + len; i++) {
      if (i > 0) total += sep.len();
      total += vk_text(vm, list->items[i]).len();
    }
  });
  // Registered and pinned before it is written: the text forms made below
  // can neither free it nor, when one raises, leave it unregistered.
  vk_obj out = vk_gc_adopt(vm, vk_str_alloc(vm, total));
  vk_pin keep_out(vm, out);
  char* p = out.text();
  vk_in_pieces<VK_ITEM_BYTES>(vm, n, [&](int64_t at, int64_t len) {
    const char* from = p;
    for (int64_t i = at; i < at + len; i++) {
      if (i > 0) vk_put(p, sep.text(), sep.len());
      vk_obj t = vk_text(vm, list->items[i]);
      vk_put(p, t.text(), t.len());
    }
    vk_charge_bytes(vm, p - from);
  });
  return out;
}

vk_obj vk_str_split(vk_vm* vm) {
  vk_obj s = vk_next_typed(vm, VK_STRING);
  vk_obj sep = vk_next_typed(vm, VK_STRING);
  // An empty separator matches at offset 0 without advancing.
  if (sep.len() == 0) vk_raise_msg(vm, "ValueError: empty separator");
  vk_obj result = vk_list_new(vm);
  vk_work_meter work(vm);
  int32_t at = 0;
  for (int32_t i; (i = vk_str_find(work, s, sep, at)) >= 0; at = i + sep.len()) {
    _vk_list_push(vm, result.list(), vk_str_sub(s, at, i - at));
  }
  _vk_list_push(vm, result.list(), vk_str_sub(s, at, s.len() - at));
  work.items(result.list()->len);
  work.charge();
  return result;
}

vk_obj vk_str_index(vk_vm* vm) {
  vk_obj s = vk_next_typed(vm, VK_STRING);
  vk_obj sub = vk_next_typed(vm, VK_STRING);
  int32_t i = vk_str_find(vm, s, sub);
  if (i < 0) vk_raise_msg(vm, "ValueError: substring not found");
  return vk_num(i);
}

static bool vk_is_strip_byte(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

vk_obj vk_str_strip(vk_vm* vm) {
  vk_obj s = vk_next_typed(vm, VK_STRING);
  const char* text = s.text();
  int32_t first = 0;
  int32_t last = s.len();
  while (first < last && vk_is_strip_byte(text[first])) first++;
  while (last > first && vk_is_strip_byte(text[last - 1])) last--;
  if (first == last) return vk_str_lit("");
  return vk_str_copy_work(vm, text + first, last - first);
}

// An empty pattern matches between every two bytes and at both ends, so new
// is inserted around every byte.
static vk_obj vk_str_insert_around(vk_vm* vm, vk_obj s, vk_obj ins) {
  int64_t n = s.len();
  vk_str_draft out(vm, n + static_cast<int64_t>(ins.len()) * (n + 1));
  vk_work_meter work(vm);
  char* p = out.text();
  for (int32_t i = 0;; i++) {
    vk_put(p, ins.text(), ins.len());
    work.bytes(ins.len() + 1);
    if (i == s.len()) break;
    *p++ = s.text()[i];
  }
  work.charge();
  return out.adopt();
}

vk_obj vk_str_replace(vk_vm* vm) {
  vk_obj s = vk_next_typed(vm, VK_STRING);
  vk_obj old = vk_next_typed(vm, VK_STRING);
  vk_obj ins = vk_next_typed(vm, VK_STRING);
  if (old.len() == 0) return vk_str_insert_around(vm, s, ins);
  vk_work_meter work(vm);
  int64_t n = 0;
  for (int32_t i = 0; (i = vk_str_find(work, s, old, i)) >= 0; i += old.len()) n++;
  int64_t delta = static_cast<int64_t>(ins.len()) - old.len();
  vk_str_draft out(vm, s.len() + delta * n);
  char* p = out.text();
  int32_t mark = 0;
  for (int32_t i; (i = vk_str_find(work, s, old, mark)) >= 0; mark = i + old.len()) {
    vk_put(p, s.text() + mark, i - mark);
    vk_put(p, ins.text(), ins.len());
    work.bytes(i - mark + ins.len());
  }
  vk_put(p, s.text() + mark, s.len() - mark);
  work.bytes(s.len() - mark);
  work.charge();
  return out.adopt();
}

vk_obj vk_str(vk_vm* vm) { return vk_text(vm, vk_next_param(vm)); }

vk_obj vk_chr(vk_vm* vm) {
  vk_obj n = vk_next_typed(vm, VK_NUMBER);
  return vk_str_char(vm, static_cast<uint8_t>(vk_to_i32(n.num()) & 255));
}

vk_obj vk_ord(vk_vm* vm) {
  vk_obj c = vk_next_typed(vm, VK_STRING);
  if (c.len() != 1) vk_raise_msg(vm, "TypeError: ord() expected a character");
  return vk_num(static_cast<unsigned char>(c.text()[0]));
}

constexpr vk_named_routine vk_string_methods[VK_STRING_METHODS] = {
    {"join", vk_str_join},   {"split", vk_str_split},     {"index", vk_str_index},
    {"strip", vk_str_strip}, {"replace", vk_str_replace},
};
static_assert(vk_rows_filled(vk_string_methods));
