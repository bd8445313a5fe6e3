// Python's repr of a string.
#include "builtins/repr.h"

#include <cstdio>
#include <cstring>

// Searches the text for both kinds of quote to pick the delimiter, then copies it byte by byte
// between two of them, so text holding both gets single quotes and escapes its own.
std::string vk_repr_text(const char* p, int32_t n) {
  const auto size = static_cast<size_t>(n);
  const bool single = std::memchr(p, '\'', size) != nullptr;
  const char quote = single && std::memchr(p, '"', size) == nullptr ? '"' : '\'';
  std::string out(1, quote);
  for (size_t i = 0; i < size; i++) {
    // Unsigned, since a signed char from 0x80 up would be negative and pass the test for control
    // bytes.
    const auto c = static_cast<unsigned char>(p[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c == quote) {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += quote;
  return out;
}
