// String values: owned blocks, unowned spans, shared substrings, formatting,
// byte search and the copy into zero-terminated buffers.
#include "runtime/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/raise.h"
#include "runtime/state.h"

void vk_str_too_long(vk_vm* vm) {
  vk_raise_error(vm, VK_E_STRING_TOO_LONG);
}

vk_obj vk_str_alloc(vk_vm* vm, int64_t n) {
  // A negative request is a length that already wrapped around.
  if (n < 0 || n > std::numeric_limits<int32_t>::max()) vk_str_too_long(vm);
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

vk_obj vk_str_copy_work(vk_vm* vm, const char* p, int64_t n) {
  vk_str_draft v(vm, n);
  vk_copy_work(vm, v.text(), p, n);
  return v.adopt();
}

vk_str_draft::~vk_str_draft() {
  if (!adopted_) {
    vk_mem_free(vm_, const_cast<_vk_string*>(s_.block()),
                VK_STR_HEADER + static_cast<size_t>(s_.len()) + 1);
  }
}

vk_obj vk_str_draft::adopt() {
  adopted_ = true;
  return vk_gc_adopt(vm_, s_);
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
  return vk_str_sub(s, a, b - a);
}

vk_obj vk_str_char(vk_vm* vm, uint8_t c) { return vk_str_span(vm->vk_chars[c], 1); }

vk_obj vk_format(vk_vm* vm, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vk_obj v = vk_vformat(vm, fmt, args);
  va_end(args);
  return v;
}

vk_obj vk_vformat(vk_vm* vm, const char* fmt, va_list args) {
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  if (n < 0) {
    // The formatter reports a result beyond its int range as a failure.
    va_end(again);
    vk_str_too_long(vm);
  }
  vk_obj v = vk_str_alloc(vm, n);
  // The terminating zero lands in the block's spare byte.
  std::vsnprintf(v.text(), static_cast<size_t>(n) + 1, fmt, again);
  va_end(again);
  return vk_gc_adopt(vm, v);
}

namespace {

// The first match of the m bytes at key in the span bytes at text, or null.
const char* first_match(const char* text, int64_t span, const char* key, int64_t m) {
  if (m == 1) return static_cast<const char*>(std::memchr(text, key[0], static_cast<size_t>(span)));
  return static_cast<const char*>(
      memmem(text, static_cast<size_t>(span), key, static_cast<size_t>(m)));
}

}  // namespace

int32_t _vk_str_search(vk_obj s, vk_obj k) {
  const int32_t m = k.len();
  if (m == 0) return 0;
  if (m > s.len()) return -1;
  const char* hit = first_match(s.text(), s.len(), k.text(), m);
  return hit ? static_cast<int32_t>(hit - s.text()) : -1;
}

int32_t vk_str_find(vk_vm* vm, vk_obj s, vk_obj k) {
  vk_work_meter work(vm);
  const int32_t at = vk_str_find(work, s, k, 0);
  work.charge();
  return at;
}

int32_t vk_str_find(vk_work_meter& work, vk_obj s, vk_obj k, int32_t from) {
  const int64_t m = k.len();
  const char* text = s.text();
  if (m == 0) return from;
  const char* end = text + s.len();
  // Each piece tries the starts in a window of at least VK_WORK_PIECE
  // bytes; a window reaches m - 1 bytes into the next, so a match that
  // crosses the border is found in the first.
  const int64_t piece = m > VK_WORK_PIECE ? m : VK_WORK_PIECE;
  for (const char* at = text + from; end - at >= m; at += piece) {
    const int64_t span = end - at < piece + m - 1 ? end - at : piece + m - 1;
    const char* hit = first_match(at, span, k.text(), m);
    if (hit) {
      work.bytes(hit + m - at);
      return static_cast<int32_t>(hit - text);
    }
    work.bytes(span);
  }
  return -1;
}

void vk_cstr(vk_vm* vm, vk_obj s, char* buf, int32_t size) {
  if (!s.is(VK_STRING)) vk_raise_msg(vm, "TypeError: value not a string");
  if (s.len() >= size) vk_raise_msg(vm, "TypeError: value too long");
  // The host would see only the text before a zero byte: a different path
  // or command than the one the script built.
  if (s.len() > 0 && std::memchr(s.text(), 0, static_cast<size_t>(s.len()))) {
    vk_raise_msg(vm, "ValueError: embedded null byte");
  }
  std::memset(buf, 0, static_cast<size_t>(size));
  if (s.len() > 0) std::memcpy(buf, s.text(), static_cast<size_t>(s.len()));
}
