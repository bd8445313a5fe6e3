// Module re's engine: a pattern in Python's syntax compiled into a program
// for a backtracking machine, which matches as Python's own engine does
// (alternatives in order, greedy and lazy repeats, an iteration that
// matched nothing ending its loop). The machine keeps its choices on a
// stack of its own, never the native one, counts every instruction as
// work (so the step budget and an interrupt stop a pattern that would run
// for ever) and holds its memory under the state's cap.
//
// Text is UTF-8: the program matches characters, offsets are bytes. A byte
// that starts no character is one character of its own, which only `.`
// and negated sets match. Case folding and the classes \d \s \w \b know
// ASCII; without re.ASCII, applying one to another character raises, as
// velkor lacks Unicode's tables, rather than giving another answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value.h"

// Python's flag values.
enum : int32_t {
  VK_RE_IGNORECASE = 2,
  VK_RE_LOCALE = 4,
  VK_RE_MULTILINE = 8,
  VK_RE_DOTALL = 16,
  VK_RE_UNICODE = 32,
  VK_RE_VERBOSE = 64,
  VK_RE_DEBUG = 128,
  VK_RE_ASCII = 256,
};

// Memory the state's cap counts.
template <class T>
struct vk_re_allocator {
  using value_type = T;
  vk_vm* vm;
  explicit vk_re_allocator(vk_vm* v) : vm(v) {}
  template <class U>
  explicit vk_re_allocator(const vk_re_allocator<U>& o) : vm(o.vm) {}
  T* allocate(size_t n) { return static_cast<T*>(vk_mem_alloc(vm, n * sizeof(T))); }
  void deallocate(T* p, size_t n) { vk_mem_free(vm, p, n * sizeof(T)); }
  bool operator==(const vk_re_allocator& o) const { return vm == o.vm; }
};
template <class T>
using vk_re_vector = std::vector<T, vk_re_allocator<T>>;

enum vk_re_op : uint8_t {
  VK_RE_CHAR,       // the character a (b: case folded)
  VK_RE_ANY,        // any character (a: \n too)
  VK_RE_SET,        // a character of set a
  VK_RE_START,      // ^ (a: after each \n too)
  VK_RE_END,        // $ (a: before each \n too)
  VK_RE_TEXT_START, // \A
  VK_RE_TEXT_END,   // \Z
  VK_RE_WORD_EDGE,  // \b (a: \B)
  VK_RE_SPLIT,      // go on at a; on failure at b
  VK_RE_JUMP,       // go on at a
  VK_RE_SAVE,       // slot a = the position
  VK_RE_BACKREF,    // the text group a matched (b: case folded)
  VK_RE_MARK,       // register a = the position
  VK_RE_PROGRESS,   // when the position is register a's, on at b
  VK_RE_ENTER,      // a barrier holding the position: an atomic group, a lookahead
  VK_RE_CUT,        // drops the choices since the barrier
  VK_RE_LOOK_END,   // drops them, and goes back to the barrier's position
  VK_RE_BEHIND,     // a barrier, then a characters back (none there: fail)
  VK_RE_NOT,        // a negative lookaround of width b (-1 ahead): on at a if its body fails
  VK_RE_NOT_END,    // its body matched: undo it and fail
  VK_RE_IF_GROUP,   // group a matched: on; else at b
  VK_RE_MATCH,
};

struct vk_re_insn {
  vk_re_op op;
  int32_t a;
  int32_t b;
};

// The classes a set may hold besides its ranges.
enum : uint32_t {
  VK_RE_DIGIT = 1,
  VK_RE_NOT_DIGIT = 2,
  VK_RE_SPACE = 4,
  VK_RE_NOT_SPACE = 8,
  VK_RE_WORD = 16,
  VK_RE_NOT_WORD = 32,
};

struct vk_re_set {
  bool negated;
  bool fold;
  uint32_t classes;
  int32_t first;  // its ranges in the program's ranges
  int32_t count;
};

struct vk_re_program {
  explicit vk_re_program(vk_vm* vm)
      : code(vk_re_allocator<vk_re_insn>(vm)),
        sets(vk_re_allocator<vk_re_set>(vm)),
        ranges(vk_re_allocator<int32_t>(vm)) {}
  vk_re_vector<vk_re_insn> code;
  vk_re_vector<vk_re_set> sets;
  vk_re_vector<int32_t> ranges;  // pairs: first and last character
  int32_t groups = 0;            // capturing groups
  int32_t registers = 0;
  int32_t flags = 0;             // the call's and the pattern's own
  std::vector<std::pair<std::string, int32_t>> names;
};

// Compiles the pattern, raising "re.error: ..." with Python's text
// and position for what Python refuses.
void vk_re_compile(vk_vm* vm, const char* who, const vk_obj& pattern, int32_t flags,
                   vk_re_program& out);

enum class vk_re_anchor { search, match, full };

// Looks for a match in s[0, end) starting at `start` (search: at start or
// after); slots receive the groups' offsets (-1 unset), then the number of
// the group that closed last (-1: none). With not_empty, no empty match at
// start counts (the search after an empty match).
bool vk_re_run(vk_vm* vm, const char* who, const vk_re_program& p, const char* s, int64_t end,
               int64_t start, vk_re_anchor anchor, bool not_empty, std::vector<int64_t>& slots);
