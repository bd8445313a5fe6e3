// Python's repr of a string, which its messages quote values in: os's
// "No such file or directory: 'x'", re's "match='ab'".
#pragma once

#include <string>

#include "runtime/value.h"

// The quoted text: single quotes unless the text holds one and no double
// quote; backslashes, the quote and control bytes escaped as Python
// escapes them. Bytes from 0x80 on stand as they are (UTF-8 text prints
// as Python prints the characters).
std::string vk_repr_text(const char* p, int32_t n);
inline std::string vk_repr_text(const vk_obj& s) { return vk_repr_text(s.text(), s.len()); }
