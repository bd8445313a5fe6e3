// The plain form: the layout every form starts from, and the translation of
// each instruction on its own.
#include "vm/plain.h"

#include <algorithm>

#include "vm/bytecode.h"
#include "vm/verify.h"

namespace {

// Where the JUMP or handler-arming SETJMP at word p lands, as a word; false
// for any other instruction and for a SETJMP that disarms.
bool lands_at(const uint8_t* w, int32_t p, int64_t* t) {
  const vk_flow flow = vk_opcode_flow(w[0]);
  if (flow != VK_FLOW_JUMP && !(flow == VK_FLOW_ARM && vk_word_sbc(w) != 0)) return false;
  *t = p + static_cast<int64_t>(vk_word_sbc(w));
  return true;
}

// Whether the CALL at slot s of l is a PARAMS and its CALL, then the NUMBER
// that zeroes a counter and the ITER over the call's result with it: the
// call of a `for` loop's sequence.
bool drives_a_loop(const uint8_t* text, const vk_layout& l, int32_t s) {
  if (s < 1 || s + 2 >= static_cast<int32_t>(l.word_of.size())) return false;
  const auto at = [&](int32_t k) { return text + 4 * static_cast<int64_t>(l.word_of[k]); };
  const uint8_t *params = at(s - 1), *call = at(s), *zero = at(s + 1), *iter = at(s + 2);
  return params[0] == VK_OP_PARAMS && params[1] == call[3] && zero[0] == VK_OP_NUMBER &&
         vk_word_number(zero) == 0 && iter[0] == VK_OP_ITER && iter[2] == call[1] &&
         iter[3] == zero[1] && zero[1] != call[1];
}

}  // namespace

bool vk_lay_out(const vk_obj& code, vk_layout* l) {
  const auto* text = reinterpret_cast<const uint8_t*>(code.text());
  const int32_t words = code.len() / 4;
  if (code.len() % 4 != 0 || words == 0 || text[0] != VK_OP_REGS) return false;
  l->nregs = text[1];
  l->word_of.reserve(static_cast<size_t>(words));
  for (int32_t p = 0; p < words;) {
    const uint8_t* w = text + 4 * static_cast<int64_t>(p);
    if (!vk_instruction_ok(w, words - p, l->nregs, p == 0)) return false;
    const vk_opcode_info& info = vk_opcodes[w[0]];
    l->nstrings += info.size == VK_SIZE_WSTR;
    l->nbodies += info.flow == VK_FLOW_BODY;
    l->npos += info.size == VK_SIZE_WPOS;
    l->word_of.push_back(p);
    p += vk_extent(w);
  }
  for (int32_t p : l->word_of) {
    int64_t t;
    if (lands_at(text + 4 * static_cast<int64_t>(p), p, &t) && vk_slot_at(*l, t) < 0) return false;
  }
  return true;
}

int32_t vk_slot_at(const vk_layout& l, int64_t w) {
  const auto at = std::lower_bound(l.word_of.begin(), l.word_of.end(), w);
  return at != l.word_of.end() && *at == w ? static_cast<int32_t>(at - l.word_of.begin()) : -1;
}

vk_ins vk_plain_ins(const uint8_t* w) {
  vk_ins i{};
  i.op = vk_opcodes[w[0]].top;
  i.a = w[1];
  i.b = w[2];
  i.c = w[3];
  // The one payload an operation takes as its constant: NUMBER's.
  if (vk_opcodes[w[0]].size == VK_SIZE_W3) i.u.k = vk_word_number(w);
  return i;
}

vk_obj vk_code_view(const vk_obj& code, const uint8_t* p, int32_t n) {
  const int64_t off = p - reinterpret_cast<const uint8_t*>(code.text());
  return vk_obj{static_cast<uint32_t>(n) | ((code.lo >> 32) + static_cast<uint64_t>(off)) << 32,
                code.hi};
}

vk_obj vk_string_of(const vk_obj& code, const uint8_t* w) {
  return vk_code_view(code, w + 4, vk_word_ubc(w));
}

vk_obj vk_body_of(const vk_obj& code, const uint8_t* w) {
  // The words after the DEF, up to its target.
  return vk_code_view(code, w + 4, 4 * (vk_word_sbc(w) - 1));
}

vk_proto* vk_plain(const vk_obj& code, const vk_layout& l) {
  const auto* text = reinterpret_cast<const uint8_t*>(code.text());
  const auto n = static_cast<int32_t>(l.word_of.size());
  auto* p = new vk_proto{};
  p->code = code;
  p->plain = true;
  p->heat = VK_WARM_ROUNDS;
  p->n = n;
  p->ins = new vk_ins[static_cast<size_t>(n) + 1];
  p->nregs = static_cast<uint8_t>(l.nregs);
  p->entry = 1;
  p->fast_entry = -1;
  p->exact_args = -1;
  p->nstrings = l.nstrings;
  p->strings = new vk_obj[static_cast<size_t>(l.nstrings) + 1];
  p->nbodies = l.nbodies;
  p->bodies = new vk_body[static_cast<size_t>(l.nbodies) + 1];
  p->npos = l.npos;
  p->pos_slot = new int32_t[static_cast<size_t>(l.npos) + 1];
  p->pos_offset = new int32_t[static_cast<size_t>(l.npos) + 1];
  int32_t strings = 0, bodies = 0, pos = 0;
  for (int32_t s = 0; s < n; s++) {
    const int32_t word = l.word_of[s];
    const uint8_t* w = text + 4 * static_cast<int64_t>(word);
    vk_ins& i = p->ins[s];
    i = vk_plain_ins(w);
    int64_t to;
    if (lands_at(w, word, &to)) {
      i.t = static_cast<int16_t>(vk_slot_at(l, to) - s);
      // A jump back is where a loop counts its steps (runtime/limits.h) and,
      // in this form, its rounds.
      if (i.op == VK_T_JUMP && i.t <= 0) i.op = VK_T_WARM;
      // SETJMP arms a handler at T (which may be the SETJMP itself).
      if (i.op == VK_T_SETJMP) i.x = 1;
    }
    // The payload a STRING carries, the body a DEF defines, the line a POS
    // marks; a skip passes one instruction.
    const vk_opcode_info& info = vk_opcodes[w[0]];
    if (info.size == VK_SIZE_WSTR) {
      p->strings[strings] = vk_string_of(code, w);
      i.u.s = &p->strings[strings++];
    } else if (info.size == VK_SIZE_WPOS) {
      p->pos_slot[pos] = s;
      p->pos_offset[pos++] = 4 * word;
    } else if (info.flow == VK_FLOW_BODY) {
      p->bodies[bodies] = vk_body{vk_body_of(code, w), nullptr};
      i.u.body = &p->bodies[bodies++];
    } else if (info.flow == VK_FLOW_SKIP) {
      i.t = 2;
    } else if (w[0] == VK_OP_CALL && drives_a_loop(text, l, s)) {
      i.op = VK_T_CALLR;
    }
  }
  return p;
}
