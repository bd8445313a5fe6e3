/*
 * Turns a module image into text: each instruction's word position, an indent for its function
 * nesting, its name, operands and payload. The loop in vk_disassemble walks the words and makes
 * sure that an instruction fits its enclosing body before append_payload reads it, since that
 * helper checks no bounds. Words that make no sense are listed with a mark, and the walk goes on.
 */
#include "vm/disasm.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "vm/bytecode.h"

namespace {

void append_quoted(std::string& out, const uint8_t* p, int32_t n) {
  out += '"';
  for (int32_t i = 0; i < n; i++) {
    uint8_t ch = p[i];
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch >= 0x20 && ch < 0x7f) {
          out += static_cast<char>(ch);
        } else {
          // Backslash, x, two digits and the closing zero fill the five bytes.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", ch);
          out += hex;
        }
    }
  }
  out += '"';
}

void append_number(std::string& out, double d) {
  char buf[32];
  // Writes the shortest text that reads back as the same double, which fits in 32 bytes.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, res.ptr);
}

// A signed offset as the absolute word it reaches; 0 means "none" (SETJMP).
void append_target(std::string& out, int32_t at, int32_t offset) {
  if (offset == 0) {
    out += " 0";
  } else {
    // Offsets count words from the instruction itself: -3 at word 10 prints " -> 7".
    out += " -> " + std::to_string(at + offset);
  }
}

void append_operands(std::string& out, const uint8_t* w, int32_t at) {
  switch (vk_opcode_form(w[0])) {
    case VK_FORM_N: break;
    case VK_FORM_A: out += " " + std::to_string(w[1]); break;
    case VK_FORM_AB: out += " " + std::to_string(w[1]) + " " + std::to_string(w[2]); break;
    case VK_FORM_ABC:
      out += " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + " " + std::to_string(w[3]);
      break;
    case VK_FORM_ABX:
      out += " " + std::to_string(w[1]) + " " + std::to_string(vk_word_ubc(w));
      break;
    case VK_FORM_SBX: append_target(out, at, vk_word_sbc(w)); break;
    case VK_FORM_ASBX:
      out += " " + std::to_string(w[1]);
      append_target(out, at, vk_word_sbc(w));
      break;
  }
}

// The payload of the instruction at w (whose size fits), by its size rule.
void append_payload(std::string& out, const uint8_t* w) {
  switch (vk_opcodes[w[0]].size) {
    case VK_SIZE_W3:
      out += " ";
      append_number(out, vk_word_number(w));
      break;
    case VK_SIZE_WSTR:
      out += " ";
      append_quoted(out, w + 4, vk_word_ubc(w));
      break;
    case VK_SIZE_WPOS: {
      // The line text without its zero padding.
      int32_t n = 4 * w[1];
      while (n > 0 && w[4 + n - 1] == 0) n--;
      out += " ";
      append_quoted(out, w + 4, n);
      break;
    }
    default: break;
  }
}

}  // namespace

std::string vk_disassemble(const uint8_t* image, int32_t len) {
  std::string out;
  const int32_t total = len > 0 ? len / 4 : 0;
  // Ends (in words) of the function bodies being listed, innermost last;
  // a list instead of recursion, so deep nesting cannot exhaust the stack.
  std::vector<int32_t> ends{total};
  int32_t at = 0;
  while (at < total) {
    while (at >= ends.back() && ends.size() > 1) ends.pop_back();
    const uint8_t* w = image + 4 * at;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%6d  ", at);
    out += prefix;
    // The first entry of ends is the image's own end, so only the others indent.
    out.append(2 * (ends.size() - 1), ' ');
    const char* name = vk_opcode_name(w[0]);
    if (!name) {
      out += "?" + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) +
             " " + std::to_string(w[3]) + "\n";
      at++;
      continue;
    }
    out += name;
    int32_t size = vk_word_size(w);
    // With a body ending at word 20, a 3-word instruction at 18 is truncated, and the listing
    // resumes at 20.
    if (size > ends.back() - at) {
      out += " <truncated>\n";
      at = ends.back();
      continue;
    }
    append_operands(out, w, at);
    append_payload(out, w);
    out += '\n';
    if (vk_opcode_flow(w[0]) == VK_FLOW_BODY) {
      int32_t n = vk_word_sbc(w);
      // n counts from this instruction: 5 at word 10 ends the body before word 15. As no body may
      // outlast its parent, the innermost end is the nearest one.
      if (n >= 1 && n <= ends.back() - at) {
        ends.push_back(at + n);
      } else {
        out += "        <body out of range>\n";
      }
    }
    // Steps by the instruction's own size, not by n, so that the body is listed next.
    at += size;
  }
  if (len > 0 && len % 4 != 0) out += "        <" + std::to_string(len % 4) + " trailing bytes>\n";
  return out;
}
