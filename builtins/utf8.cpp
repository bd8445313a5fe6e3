// UTF-8 read and written as Python's codec does.
#include "builtins/utf8.h"

#include "runtime/string.h"
#include "vm/call.h"

namespace {

// Decoding takes one character a call: the lead byte fixes the length and the bounds of the second
// byte, and each later byte adds six bits. A fault is returned, not raised, so the caller chooses
// whether to hand it to the raising routine with its offset. Encoding reverses this, picking the
// length from the size of the code.
constexpr const char* DECODE_BYTE =
    "(%s) UnicodeDecodeError: 'utf-8' codec can't decode byte 0x%02x in position %ld: %s";
constexpr const char* DECODE_BYTES =
    "(%s) UnicodeDecodeError: 'utf-8' codec can't decode bytes in position %ld-%ld: %s";

const char* reason(vk_utf8_fault f) {
  switch (f) {
    case VK_UTF8_START: return "invalid start byte";
    case VK_UTF8_CONTINUATION: return "invalid continuation byte";
    default: return "unexpected end of data";
  }
}

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

vk_utf8_char vk_utf8_next(const char* p, int64_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned char c = s[0];
  if (c < 0x80) return {c, 1, VK_UTF8_OK};
  int32_t len;
  int32_t code;
  // The range the second byte must lie in: it rules out overlong forms and
  // what lies beyond U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2;
    code = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3;
    code = c & 0x0f;
    // Below 0xa0 the result would be at most 0x7ff, which fits two bytes.
    if (c == 0xe0) low = 0xa0;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4;
    code = c & 0x07;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return {c, 0, VK_UTF8_START};
  }
  for (int32_t i = 1; i < len; i++) {
    // Tested before the read, so a cut character never reads past n; i counts the bytes already
    // accepted.
    if (i >= n) return {c, i, VK_UTF8_END};
    const unsigned char b = s[i];
    if (i == 1 ? (b < low || b > high) : !continuation(b)) return {c, 0, VK_UTF8_CONTINUATION};
    // For e2 82 ac the code goes 0x2, 0x82, 0x20ac.
    code = code << 6 | (b & 0x3f);
  }
  return {code, len, VK_UTF8_OK};
}

void vk_utf8_raise(vk_vm* vm, const char* who, const vk_utf8_char& c, int64_t at) {
  // The end position is inclusive: two sound bytes at offset 5 print as 5-6. A single one uses the
  // form that shows its value.
  if (c.fault == VK_UTF8_END && c.len > 1) {
    vk_raise_text(vm, vk_format(vm, DECODE_BYTES, who, static_cast<long>(at),
                           static_cast<long>(at + c.len - 1), reason(c.fault)));
  }
  vk_raise_text(vm, vk_format(vm, DECODE_BYTE, who, static_cast<unsigned>(c.code), static_cast<long>(at),
                         reason(c.fault)));
}

void vk_utf8_put(std::string& out, int32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}
