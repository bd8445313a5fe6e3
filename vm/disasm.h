// Text listing of a module image, for tools and tests.
#pragma once

#include <cstdint>
#include <string>

// One instruction a line: word offset, name, operands by form (jump,
// handler and body targets as absolute word offsets), then the payload
// (NUMBER value, STRING or POS text quoted). Function bodies are listed
// where they stand, indented one level per DEF. Malformed images are
// listed as far as they go; nothing is read outside the len bytes.
std::string vk_disassemble(const uint8_t* image, int32_t len);
