// The module-image checker.
//
// A code region is the whole image or one function body. Each region is
// walked at its own level, where a DEF is one instruction covering its body;
// the bodies are checked as regions of their own afterwards. A region
// starts with the REGS that sizes its frame, and every register its
// instructions name lies below that count: a frame pushed above it starts
// there, so no instruction reaches another frame's registers. Jump and
// handler targets must be instruction starts of the same region. Offsets
// are 16-bit, so the starts a target check can need lie within 32768 words
// of the walk: they are kept in a fixed ring of bits instead of a map of the
// whole image, and nothing is allocated.
#include "vm/verify.h"

#include <climits>

#include "runtime/raise.h"
#include "vm/bytecode.h"

namespace {

// Farthest a signed 16-bit word offset reaches back and forward.
constexpr int32_t REACH_BACK = 32768;
constexpr int32_t REACH_FORWARD = 32767;
// The ring holds the starts from REACH_BACK words behind the walk up to the
// walk, which then moves at most REACH_FORWARD words: fewer than this many.
constexpr uint32_t RING_BITS = 65536;

// Instruction starts of the region being walked, by word position modulo
// the ring size. A region clears every bit it set before the next one
// starts, so the ring holds starts of one region only, and no position that
// a target can name shares a bit with another start: a target outside the
// region finds its bit clear.
class start_ring {
 public:
  void set(int32_t p) { bits_[slot(p)] |= mask(p); }
  void clear(int32_t p) { bits_[slot(p)] &= ~mask(p); }
  bool test(int32_t p) const { return (bits_[slot(p)] & mask(p)) != 0; }

 private:
  static uint32_t slot(int32_t p) { return static_cast<uint32_t>(p) % RING_BITS / 64; }
  static uint64_t mask(int32_t p) { return uint64_t{1} << (static_cast<uint32_t>(p) % 64); }

  uint64_t bits_[RING_BITS / 64] = {};
};

// Words [begin, end) of an image. A function body's REGS counts at least
// R[0], where its call puts the argument list.
struct region {
  const uint8_t* image;
  int32_t begin;
  int32_t end;
  int32_t least_regs;

  const uint8_t* word(int32_t p) const { return image + 4 * static_cast<int64_t>(p); }
};


// Stores in t the position a jump or a handler arm at p leads to. SETJMP 0,
// which disarms, names the SETJMP itself, always a start.
bool target_of(const region& r, int32_t p, int32_t* t) {
  const uint8_t* w = r.word(p);
  const vk_flow flow = vk_opcode_flow(w[0]);
  if (flow != VK_FLOW_JUMP && flow != VK_FLOW_ARM) return false;
  *t = p + vk_word_sbc(w);
  return true;
}

// A target ahead of p, checked once every start it may name is in the ring.
bool forward_ok(const region& r, int32_t p, const start_ring& starts) {
  int32_t t;
  return !target_of(r, p, &t) || t <= p || starts.test(t);
}

bool region_ok(const region& r, start_ring& starts) {
  const uint8_t* first = r.word(r.begin);
  if (first[0] != VK_OP_REGS || first[1] < r.least_regs) return false;
  const int32_t nregs = first[1];
  int32_t head = r.begin;   // the instruction being checked
  int32_t ahead = r.begin;  // forward targets are checked here, REACH_FORWARD behind the head
  int32_t tail = r.begin;   // starts no target can reach back to any more are cleared here
  while (head < r.end) {
    if (!vk_instruction_ok(r.word(head), r.end - head, nregs, head == r.begin)) return false;
    starts.set(head);
    int32_t t;
    if (target_of(r, head, &t) && t <= head && !starts.test(t)) return false;
    for (; ahead <= head - REACH_FORWARD; ahead += vk_extent(r.word(ahead))) {
      if (!forward_ok(r, ahead, starts)) return false;
    }
    for (; tail < head - REACH_BACK; tail += vk_extent(r.word(tail))) starts.clear(tail);
    head += vk_extent(r.word(head));
  }
  for (; ahead < r.end; ahead += vk_extent(r.word(ahead))) {
    if (!forward_ok(r, ahead, starts)) return false;
  }
  for (; tail < r.end; tail += vk_extent(r.word(tail))) starts.clear(tail);
  return true;
}

}  // namespace

bool vk_image_valid(const uint8_t* image, int64_t len) {
  // Longer than any string value can be, so positions fit 32 bits.
  if (len <= 0 || len % 4 != 0 || len > INT32_MAX) return false;
  const auto words = static_cast<int32_t>(len / 4);
  start_ring starts;
  const region whole{image, 0, words, 0};
  if (!region_ok(whole, starts)) return false;
  // Every region checked so far is tiled by its instructions, so stepping
  // into each body in turn visits every instruction start of every region in
  // image order, and each DEF met leads to a region that fits its parent.
  for (int32_t p = 0; p < words;) {
    const uint8_t* w = whole.word(p);
    if (w[0] >= VK_OPCODE_COUNT || vk_opcode_flow(w[0]) != VK_FLOW_BODY) {
      p += vk_word_size(w);
      continue;
    }
    if (!region_ok(region{image, p + 1, p + vk_word_sbc(w), 1}, starts)) return false;
    p++;
  }
  return true;
}

void vk_verify(vk_vm* vm, vk_obj code) {
  if (code.tag() != VK_STRING ||
      !vk_image_valid(reinterpret_cast<const uint8_t*>(code.text()), code.len())) {
    vk_raise_msg(vm, "RuntimeError: invalid module image");
  }
}
