// A small assembler of module images for tests: instructions by opcode,
// inline payloads, and jumps, handlers and function bodies by label.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/value.h"
#include "vm/bytecode.h"

class ImageAsm {
 public:
  // One instruction word.
  ImageAsm& op(int opcode, int a = 0, int b = 0, int c = 0);
  // NUMBER a with the 8-byte payload of d.
  ImageAsm& number(int a, double d);
  // STRING a with the bytes of s and their zero padding.
  ImageAsm& string(int a, const std::string& s);
  // POS for source line `line` over text, padded to whole words.
  ImageAsm& pos(int line, const std::string& text);
  // Names the position of the next word.
  ImageAsm& label(const std::string& name);
  // JUMP to a label.
  ImageAsm& jump(const std::string& label);
  // SETJMP arming a handler at a label; SETJMP 0 disarms.
  ImageAsm& setjmp(const std::string& label);
  ImageAsm& setjmp_off();
  // DEF a whose body runs up to (not including) end_label.
  ImageAsm& def(int a, const std::string& end_label);
  // The image bytes with every label reference resolved; throws
  // std::invalid_argument for an unknown label or an offset out of range.
  std::string bytes() const;

 private:
  struct Fixup {
    size_t word;  // index of the instruction word to patch
    std::string label;
  };
  void word(int opcode, int a, int b, int c);
  size_t words() const { return out_.size() / 4; }

  std::string out_;
  std::map<std::string, size_t> labels_;
  std::vector<Fixup> fixups_;
};

// The translated form (vm/translate.h) the code blocks of an image run in:
// each block the plain form on its first run, or every block the
// optimized form from the start.
enum class vk_form { plain, optimized };

// Runs image (copied into a registered string) as a module body with globals
// (a new plain dictionary when None), as `exec` does, and returns the
// module-level RETURN value or None. The result is held only by the caller:
// pin it (vk_pin) before allocating much more.
vk_obj run_image(vk_vm* vm, const std::string& image, vk_obj globals = vk_none,
                 vk_form form = vk_form::plain);
