// String values: owned blocks, unowned spans, shared substrings, formatting.
#pragma once

#include <cstdarg>

#include "runtime/function.h"
#include "runtime/value.h"

class vk_work_meter;

// The unowned string (text, n) (not copied).
inline vk_obj vk_str_span(const char* text, int32_t n) {
  return vk_obj{static_cast<uint32_t>(n),
                (reinterpret_cast<uint64_t>(text) << VK_POINTER_SHIFT) | VK_STRING};
}
// The unowned string over a zero-terminated text (not copied). Inline so
// that the length of a literal message is known at compile time.
inline vk_obj vk_str_lit(const char* text) {
  return vk_str_span(text, static_cast<int32_t>(__builtin_strlen(text)));
}
// The owned string of n characters starting off bytes into block's characters.
inline vk_obj vk_str_in(const _vk_string* block, int64_t off, int32_t n) {
  return vk_heap_value(VK_STRING, block,
                       static_cast<uint32_t>(n) | (VK_STR_HEADER + static_cast<uint64_t>(off)) << 32);
}
// Whether s covers its whole block (and so may keep its hash there).
inline bool vk_str_whole(const vk_obj& s) {
  const _vk_string* b = s.block();
  return b && (s.lo >> 32) == VK_STR_HEADER && s.len() == b->len;
}
// A zero-filled block for n characters, not yet registered: the caller writes
// the characters and then registers the value with vk_gc_adopt. Lengths that
// do not fit the signed 32-bit length are refused with
// "RuntimeError: string too long".
vk_obj vk_str_alloc(vk_vm* vm, int64_t n);
// Raises "RuntimeError: string too long".
[[noreturn]] void vk_str_too_long(vk_vm* vm);
// A new registered string holding a copy of n bytes at p.
vk_obj vk_str_copy(vk_vm* vm, const char* p, int64_t n);
// The same for a script's copy: charged as work, a piece at a time.
vk_obj vk_str_copy_work(vk_vm* vm, const char* p, int64_t n);
// A new string while its characters are written: adopt() registers it once
// they are, and a raise that comes first (a stop between the pieces of the
// work) frees it. Nothing registers meanwhile, so no collection runs and
// what it is written from stays whole however it is held.
class vk_str_draft {
 public:
  vk_str_draft(vk_vm* vm, int64_t n) : vm_(vm), s_(vk_str_alloc(vm, n)) {}
  ~vk_str_draft();
  vk_str_draft(const vk_str_draft&) = delete;
  vk_str_draft& operator=(const vk_str_draft&) = delete;
  char* text() const { return s_.text(); }
  vk_obj adopt();

 private:
  vk_vm* vm_;
  vk_obj s_;
  bool adopted_ = false;
};
// Substring [a, b) of s sharing its block; bounds normalised as for slices.
vk_obj vk_str_slice(vk_vm* vm, vk_obj s, int32_t a, int32_t b);
// The n bytes of the string s from offset a on, sharing its block; a and n
// must lie within s.
inline vk_obj vk_str_sub(const vk_obj& s, int32_t a, int32_t n) {
  // The offset moves by a, the length becomes n: both halves of lo.
  return vk_obj{static_cast<uint32_t>(n) | ((s.lo >> 32) + static_cast<uint64_t>(a)) << 32, s.hi};
}
// The one-character string of byte c, from the state's vk_chars table.
vk_obj vk_str_char(vk_vm* vm, uint8_t c);
// printf-style formatting into a new registered string (measure, then write
// once into a block of exactly the right size).
vk_obj vk_format(vk_vm* vm, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
vk_obj vk_vformat(vk_vm* vm, const char* fmt, va_list args);
// Smallest offset of k in s, or -1; an empty k is found at 0. Linear in the
// length of s: the platform's memmem is a two-way search.
int32_t _vk_str_search(vk_obj s, vk_obj k);
// The same for a script's search: done a piece at a time, each piece counted
// as work, so a budget or an interrupt stops a long search. The second form
// looks from offset `from` of s on and counts into the meter of a routine
// that searches many times.
int32_t vk_str_find(vk_vm* vm, vk_obj s, vk_obj k);
int32_t vk_str_find(vk_work_meter& work, vk_obj s, vk_obj k, int32_t from);
// Whether two strings hold the same bytes.
inline bool vk_str_equal(const vk_obj& a, const vk_obj& b) {
  const int32_t n = a.len();
  if (n != b.len()) return false;
  const char* x = a.text();
  const char* y = b.text();
  if (x == y || n == 0) return true;
  // Attribute and global names are short: compare them in place.
  if (n <= 16) {
    for (int32_t i = 0; i < n; i++) {
      if (x[i] != y[i]) return false;
    }
    return true;
  }
  return std::memcmp(x, y, static_cast<size_t>(n)) == 0;
}
// Copies s into buf (size bytes, zero-filled) as a zero-terminated text.
// Raises "TypeError: value not a string",
// "TypeError: value too long" (len >= size) or
// "ValueError: embedded null byte".
void vk_cstr(vk_vm* vm, vk_obj s, char* buf, int32_t size);

// The string methods' names and routines, in the order a read of a string
// tries them; the routines are the library's (builtins/string.cpp, which
// defines the table).
constexpr int32_t VK_STRING_METHODS = 5;
extern const vk_named_routine vk_string_methods[VK_STRING_METHODS];
