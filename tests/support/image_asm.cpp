/*
 * Builds bytecode images for tests and runs them. Instructions go through word(), which appends
 * four bytes, and payloads are padded to whole words, so labels and jumps count in words. Jumps,
 * handlers and definitions are written with a zero offset and a fixup, so a label may be defined
 * after its use; bytes() resolves them at the end. run_image() copies an image into a string,
 * pushes a frame for it and runs it, returning the value left in the frame's result.
 */
#include "support/image_asm.h"

#include <cstring>
#include <stdexcept>

#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/run.h"
#include "vm/translate.h"

void ImageAsm::word(int opcode, int a, int b, int c) {
  for (int v : {opcode, a, b, c}) {
    if (v < 0 || v > 255) throw std::invalid_argument("instruction byte out of range");
    out_.push_back(static_cast<char>(v));
  }
}

ImageAsm& ImageAsm::op(int opcode, int a, int b, int c) {
  word(opcode, a, b, c);
  return *this;
}

ImageAsm& ImageAsm::number(int a, double d) {
  word(VK_OP_NUMBER, a, 0, 0);
  char payload[8];
  std::memcpy(payload, &d, sizeof payload);  // the host is little-endian, as images are
  out_.append(payload, sizeof payload);
  return *this;
}

ImageAsm& ImageAsm::string(int a, const std::string& s) {
  if (s.size() > 65535) throw std::invalid_argument("string constant too long");
  int n = static_cast<int>(s.size());
  // The length is split high byte first: 300 becomes 1 and 44.
  word(VK_OP_STRING, a, n >> 8, n & 255);
  out_ += s;
  // Adds one to four zeros, so the text is zero-terminated even when it already fills its words: 5
  // bytes get 3 and 8 bytes get 4.
  out_.append(4 - s.size() % 4, '\0');
  return *this;
}

ImageAsm& ImageAsm::pos(int line, const std::string& text) {
  // The extra word leaves room for at least one zero byte: "abc" takes 1 word, "abcd" takes 2.
  size_t payload_words = text.size() / 4 + 1;
  if (payload_words > 255) throw std::invalid_argument("line text too long");
  if (line < 0 || line > 65535) throw std::invalid_argument("line number out of range");
  word(VK_OP_POS, static_cast<int>(payload_words), line >> 8, line & 255);
  out_ += text;
  out_.append(payload_words * 4 - text.size(), '\0');
  return *this;
}

ImageAsm& ImageAsm::label(const std::string& name) {
  if (!labels_.emplace(name, words()).second)
    throw std::invalid_argument("label defined twice: " + name);
  return *this;
}

ImageAsm& ImageAsm::jump(const std::string& label) {
  // Recorded before word() appends, so that the fixup names this instruction and not the one after
  // it.
  fixups_.push_back({words(), label});
  word(VK_OP_JUMP, 0, 0, 0);
  return *this;
}

ImageAsm& ImageAsm::setjmp(const std::string& label) {
  fixups_.push_back({words(), label});
  word(VK_OP_SETJMP, 0, 0, 0);
  return *this;
}

ImageAsm& ImageAsm::setjmp_off() {
  // No fixup is recorded, so the offset stays 0.
  word(VK_OP_SETJMP, 0, 0, 0);
  return *this;
}

ImageAsm& ImageAsm::def(int a, const std::string& end_label) {
  fixups_.push_back({words(), end_label});
  word(VK_OP_DEF, a, 0, 0);
  return *this;
}

std::string ImageAsm::bytes() const {
  // Patches a copy, so more code and labels can be added afterwards and bytes() called again.
  std::string out = out_;
  for (const Fixup& f : fixups_) {
    auto it = labels_.find(f.label);
    if (it == labels_.end()) throw std::invalid_argument("unknown label: " + f.label);
    // Offsets are relative to the instruction itself: from word 8 to a label at word 5 is -3,
    // stored as 0xFFFD, high byte first.
    long offset = static_cast<long>(it->second) - static_cast<long>(f.word);
    if (offset < -32768 || offset > 32767)
      throw std::invalid_argument("offset out of range: " + f.label);
    auto bc = static_cast<uint16_t>(offset);
    out[f.word * 4 + 2] = static_cast<char>(bc >> 8);
    out[f.word * 4 + 3] = static_cast<char>(bc & 255);
  }
  return out;
}

namespace {

// Makes the optimized form of code and of every function body in it.
void optimize_all(vk_vm* vm, vk_obj code) {
  const vk_proto* p = vk_proto_optimized(vm, code);
  // No prototype means there are no bodies to visit, and this branch ends.
  if (!p) return;
  for (int32_t i = 0; i < p->nbodies; i++) optimize_all(vm, p->bodies[i].code);
}

}  // namespace

vk_obj run_image(vk_vm* vm, const std::string& image, vk_obj globals, vk_form form) {
  vk_obj code = vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size()));
  // Once pushed, the frame's hidden slots keep code and globals alive; until
  // then a registration could end a cycle.
  vk_pin keep_code(vm, code);
  if (form == vk_form::optimized) optimize_all(vm, code);
  if (globals.tag() == VK_NONE) globals = vk_dict_new(vm);
  vk_obj result = vk_none;
  // The frame gets the address of result, a local that must stay alive until vk_run returns.
  vk_frame(vm, globals, code, &result);
  vk_run(vm, vm->depth);
  return result;
}
