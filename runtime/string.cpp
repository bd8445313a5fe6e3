// String values: owned blocks, unowned spans, shared substrings, formatting,
// byte search and the copy into zero-terminated buffers.
#include "runtime/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/gc.h"
#include "vm/call.h"
#include "vm/state.h"

vk_obj vk_str_alloc(vk_vm* vm, int64_t n) {
  // A negative request is a length that already wrapped around.
  if (n < 0 || n > std::numeric_limits<int32_t>::max())
    vk_raise_msg(vm, "(vk_str_alloc) RuntimeError: string too long");
  // Header, the characters, and one spare zero byte after them.
  auto* block = static_cast<_vk_string*>(
      vk_mem_alloc(vm, VK_STR_HEADER + static_cast<size_t>(n) + 1));
  block->h.type = VK_STRING;
  block->len = static_cast<int32_t>(n);
  return vk_str_in(block, 0, static_cast<int32_t>(n));
}

vk_obj vk_str_copy(vk_vm* vm, const char* p, int64_t n) {
  vk_obj v = vk_str_alloc(vm, n);
  if (n > 0) std::memcpy(v.text(), p, static_cast<size_t>(n));
  return vk_gc_adopt(vm, v);
}

vk_obj vk_str_slice(vk_vm* vm, vk_obj s, int32_t a, int32_t b) {
  vk_type(vm, VK_STRING, s);
  int32_t n = s.len();
  if (a < 0) a += n;
  if (a < 0) a = 0;
  if (b < 0) b += n;
  if (b > n) b = n;
  // An empty result still points inside the parent's bytes.
  if (a > n) a = n;
  if (b < a) b = a;
  // The offset moves by a, the length becomes b - a: both halves of lo.
  return vk_obj{static_cast<uint32_t>(b - a) | ((s.lo >> 32) + static_cast<uint64_t>(a)) << 32,
                s.hi};
}

vk_obj vk_str_char(vk_vm* vm, uint8_t c) { return vk_str_span(vm->vk_chars[c], 1); }

vk_obj vk_format(vk_vm* vm, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n < 0) {
    // The formatter reports a result beyond its int range as a failure.
    va_end(again);
    vk_raise_msg(vm, "(vk_str_alloc) RuntimeError: string too long");
  }
  vk_obj v = vk_str_alloc(vm, n);
  // The terminating zero lands in the block's spare byte.
  std::vsnprintf(v.text(), static_cast<size_t>(n) + 1, fmt, again);
  va_end(again);
  return vk_gc_adopt(vm, v);
}

int32_t _vk_str_search(vk_obj s, vk_obj k) {
  int32_t n = s.len();
  int32_t m = k.len();
  if (m == 0) return 0;
  if (m > n) return -1;
  const char* text = s.text();
  const char* key = k.text();
  const char first = key[0];
  for (int32_t i = 0; i <= n - m;) {
    // Jump to the next occurrence of the first byte, then compare the rest.
    const void* hit = std::memchr(text + i, first, static_cast<size_t>(n - m - i + 1));
    if (!hit) return -1;
    i = static_cast<int32_t>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + i, key, static_cast<size_t>(m)) == 0) return i;
    i++;
  }
  return -1;
}

void vk_cstr(vk_vm* vm, vk_obj s, char* buf, int32_t size) {
  if (!s.is(VK_STRING)) vk_raise_msg(vm, "(vk_cstr) TypeError: value not a string");
  if (s.len() >= size) vk_raise_msg(vm, "(vk_cstr) TypeError: value too long");
  // The host would see only the text before a zero byte: a different path
  // or command than the one the script built.
  if (s.len() > 0 && std::memchr(s.text(), 0, static_cast<size_t>(s.len()))) {
    vk_raise_msg(vm, "(vk_cstr) ValueError: value holds a zero byte");
  }
  std::memset(buf, 0, static_cast<size_t>(size));
  if (s.len() > 0) std::memcpy(buf, s.text(), static_cast<size_t>(s.len()));
}
