// UTF-8, as velkor's byte strings hold text: read a character at a time
// the way Python's decoder reads bytes, with its reasons for a fault, and
// written back. The one liberty: the three-byte forms of the surrogates
// (U+D800 to U+DFFF) are characters, so the lone surrogates that a JSON
// \u escape can give survive a round trip.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value.h"

enum vk_utf8_fault : int32_t {
  VK_UTF8_OK,
  VK_UTF8_START,         // "invalid start byte"
  VK_UTF8_CONTINUATION,  // "invalid continuation byte"
  VK_UTF8_END,           // "unexpected end of data"
};

struct vk_utf8_char {
  int32_t code;  // the character; for a fault, the byte at p
  int32_t len;   // bytes it takes; for a fault, the bytes that were sound
  vk_utf8_fault fault;
};

// The character that starts at p, with n >= 1 bytes left.
vk_utf8_char vk_utf8_next(const char* p, int64_t n);
// Raises Python's UnicodeDecodeError for the fault c met at offset at,
// naming the routine: "UnicodeDecodeError: 'utf-8' codec
// can't decode byte 0xff in position 3: invalid start byte".
[[noreturn]] void vk_utf8_raise(vk_vm* vm, const char* who, const vk_utf8_char& c, int64_t at);
// Appends the character's bytes.
void vk_utf8_put(std::string& out, int32_t code);
