// The translator: a code block's instructions into translated slots, the
// cache of translated code beside the code strings, and the line table.
#include "vm/translate.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "runtime/dict.h"
#include "runtime/string.h"
#include "vm/bytecode.h"

// Translated code by code string (start and length), and by the block it
// was cut from, so that it goes when the block is freed.
struct vk_code_cache {
  struct key {
    const char* text;
    int32_t len;
    bool operator==(const key& o) const { return text == o.text && len == o.len; }
  };
  struct key_hash {
    size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.text) ^ (static_cast<size_t>(k.len) << 1);
    }
  };
  // Null for code the translator refused: it is not tried again.
  std::unordered_map<key, vk_proto*, key_hash> by_code;
  std::unordered_map<const _vk_string*, std::vector<key>> by_block;
};

namespace {

constexpr const char* top_names[] = {
#define VK_TOP(name) #name,
#include "vm/tops.h"
#undef VK_TOP
};

// Register effects of an image instruction, for the checks the fused forms
// rest on. `kills` is a write on the way to the next instruction that no
// raise can skip (IGET and ITER write only sometimes, so they kill nothing).
struct effects {
  int32_t reads[3];
  int32_t nreads = 0;
  int32_t range_first = -1;  // reads R[range_first .. range_first+range_n-1] too
  int32_t range_n = 0;
  int32_t kills = -1;
  bool raises = true;
  void read(int32_t r) { reads[nreads++] = r; }
  bool reads_reg(int32_t r) const {
    for (int32_t i = 0; i < nreads; i++) {
      if (reads[i] == r) return true;
    }
    return r >= range_first && r < range_first + range_n;
  }
};

effects effects_of(const uint8_t* w) {
  effects e;
  const uint8_t a = w[1], b = w[2], c = w[3];
  switch (w[0]) {
    case VK_OP_ADD:
    case VK_OP_SUB:
    case VK_OP_MUL:
    case VK_OP_DIV:
    case VK_OP_POW:
    case VK_OP_BITAND:
    case VK_OP_BITOR:
    case VK_OP_CMP:
    case VK_OP_GET:
    case VK_OP_EQ:
    case VK_OP_LE:
    case VK_OP_LT:
    case VK_OP_NE:
    case VK_OP_HAS:
    case VK_OP_MOD:
    case VK_OP_LSH:
    case VK_OP_RSH:
    case VK_OP_BITXOR:
    case VK_OP_CALL:
      e.read(b);
      e.read(c);
      e.kills = a;
      break;
    case VK_OP_IGET:
      e.read(a);
      e.read(b);
      e.read(c);
      break;
    case VK_OP_SET:
      e.read(a);
      e.read(b);
      e.read(c);
      break;
    case VK_OP_NUMBER:
    case VK_OP_STRING:
    case VK_OP_NONE:
      e.kills = a;
      e.raises = false;
      break;
    case VK_OP_DEF: e.kills = a; break;
    case VK_OP_GGET:
    case VK_OP_MOVE:
    case VK_OP_LEN:
    case VK_OP_BITNOT:
      e.read(b);
      e.kills = a;
      e.raises = w[0] != VK_OP_MOVE;
      break;
    case VK_OP_NOT:
      e.read(b);
      e.kills = a;
      e.raises = false;
      break;
    case VK_OP_GSET:
    case VK_OP_DEL:
      e.read(a);
      e.read(b);
      break;
    case VK_OP_RETURN:
    case VK_OP_RAISE:
    case VK_OP_DEBUG: e.read(a); break;
    case VK_OP_IF:
    case VK_OP_IFN:
    case VK_OP_FILE:
    case VK_OP_NAME:
      e.read(a);
      e.raises = false;
      break;
    case VK_OP_DICT:
    case VK_OP_LIST:
    case VK_OP_PARAMS:
      e.range_first = b;
      e.range_n = w[0] == VK_OP_DICT ? c / 2 * 2 : c;
      e.kills = a;
      break;
    case VK_OP_ITER:
      e.read(b);
      e.read(c);
      break;
    case VK_OP_EOF:
    case VK_OP_PASS:
    case VK_OP_JUMP:
    case VK_OP_POS:
    case VK_OP_SETJMP:
    case VK_OP_REGS: e.raises = false; break;
    default: break;
  }
  return e;
}

bool is_arith(uint8_t op) {
  return op == VK_OP_ADD || op == VK_OP_SUB || op == VK_OP_MUL || op == VK_OP_DIV ||
         op == VK_OP_MOD;
}
bool is_compare(uint8_t op) {
  return op == VK_OP_EQ || op == VK_OP_NE || op == VK_OP_LT || op == VK_OP_LE;
}

// The translated opcode of an arithmetic or comparison image opcode in one
// operand mode (0 registers, 1 constant right, 2 constant left), and of its
// branching form for comparisons.
uint8_t arith_op(uint8_t op, int mode) {
  switch (op) {
    case VK_OP_ADD: return static_cast<uint8_t>(VK_T_ADD + mode);
    case VK_OP_SUB: return static_cast<uint8_t>(VK_T_SUB + mode);
    case VK_OP_MUL: return static_cast<uint8_t>(VK_T_MUL + mode);
    case VK_OP_DIV: return static_cast<uint8_t>(VK_T_DIV + mode);
    case VK_OP_MOD: return static_cast<uint8_t>(VK_T_MOD + mode);
    default: return VK_T_INVALID;
  }
}
uint8_t moved_op(uint8_t top) {
  switch (top) {
    case VK_T_ADD: return VK_T_ADD_MV;
    case VK_T_ADD_RK: return VK_T_ADD_RK_MV;
    case VK_T_SUB: return VK_T_SUB_MV;
    case VK_T_SUB_RK: return VK_T_SUB_RK_MV;
    case VK_T_MUL: return VK_T_MUL_MV;
    case VK_T_MOD: return VK_T_MOD_MV;
    case VK_T_MOD_RK: return VK_T_MOD_RK_MV;
    default: return VK_T_INVALID;
  }
}
// Branch: 0 none, 1 going to the target when false (IF), 2 when true (IFN).
uint8_t compare_op(uint8_t op, int mode, int branch) {
  static constexpr uint8_t bases[][3] = {
      {VK_T_EQ, VK_T_JEQ, VK_T_JEQT},
      {VK_T_NE, VK_T_JNE, VK_T_JNET},
      {VK_T_LT, VK_T_JLT, VK_T_JLTT},
      {VK_T_LE, VK_T_JLE, VK_T_JLET},
  };
  int row = 0;
  switch (op) {
    case VK_OP_EQ: row = 0; break;
    case VK_OP_NE: row = 1; break;
    case VK_OP_LT: row = 2; break;
    case VK_OP_LE: row = 3; break;
    default: return VK_T_INVALID;
  }
  return static_cast<uint8_t>(bases[row][branch] + mode);
}

// 1 for IF, 2 for IFN: the branch a test followed by a JUMP makes.
int test_branch(uint8_t op) { return op == VK_OP_IF ? 1 : (op == VK_OP_IFN ? 2 : 0); }

struct builder {
  vk_vm* vm;
  vk_obj code;
  const uint8_t* text;
  int32_t words;
  std::vector<int32_t> word_of;   // slot -> word
  std::vector<int32_t> slot_at;   // word -> slot, or -1
  std::vector<uint8_t> target;    // slot is a jump or handler target
  std::vector<int32_t> dest;      // slot -> slot it jumps to (JUMP, SETJMP), or -1
  std::vector<int32_t> handlers;  // slots a raise may resume at
  std::vector<vk_ins> ins;
  std::vector<uint8_t> width;  // slots each instruction covers
  std::vector<vk_obj> strings;
  std::vector<vk_key_cache> keys;
  std::vector<vk_body> bodies;
  // Slot indices stored in u while building; made pointers at the end.
  enum : uint8_t { REF_NONE, REF_STRING, REF_KEY, REF_BODY };
  std::vector<uint8_t> ref;

  const uint8_t* at(int32_t slot) const { return text + 4 * static_cast<int64_t>(word_of[slot]); }
  int32_t n() const { return static_cast<int32_t>(word_of.size()); }
  bool covered_ok(int32_t s, int32_t k) const {
    if (s + k > n()) return false;
    for (int32_t i = s + 1; i < s + k; i++) {
      if (target[i]) return false;
    }
    return true;
  }
  uint8_t op(int32_t slot) const { return at(slot)[0]; }

  vk_obj string_at(int32_t slot) const {
    const uint8_t* w = at(slot);
    const int64_t off = w + 4 - text;
    return vk_obj{static_cast<uint32_t>(vk_word_ubc(w)) |
                      ((code.lo >> 32) + static_cast<uint64_t>(off)) << 32,
                  code.hi};
  }
  int32_t add_string(vk_obj s) {
    strings.push_back(s);
    return static_cast<int32_t>(strings.size() - 1);
  }
  int32_t add_key(vk_obj s) {
    vk_key_cache k{};
    k.key = s;
    k.hash = vk_hash_string(s);
    k.seen_key = s;
    k.cap = -1;
    k.slot = -1;
    keys.push_back(k);
    return static_cast<int32_t>(keys.size() - 1);
  }
  void set(int32_t s, uint8_t top, uint8_t a, uint8_t b, uint8_t c, uint8_t w) {
    vk_ins& i = ins[s];
    i.op = top;
    i.a = a;
    i.b = b;
    i.c = c;
    width[s] = w;
  }
  void set_ref(int32_t s, uint8_t kind, int32_t index) {
    ref[s] = kind;
    ins[s].u.bits = static_cast<uint64_t>(index);
  }

  bool scan();
  void translate_one(int32_t s);
  void fuse();
  void fuse_calls();
  bool never_read(int32_t reg, const std::vector<int32_t>& starts, int32_t allowed);
  void successors(int32_t s, std::vector<int32_t>& out) const;
  void prologue(vk_proto* p);
  vk_proto* finish();
};

// Lays out the slots and checks that the translated form can run the block
// without leaving it: every instruction inside, every target a slot, every
// skip over exactly one one-word instruction, and no falling off the end.
bool builder::scan() {
  if (code.len() % 4 != 0 || words == 0) return false;
  slot_at.assign(static_cast<size_t>(words), -1);
  for (int32_t p = 0; p < words;) {
    const uint8_t* w = text + 4 * static_cast<int64_t>(p);
    int32_t size = 1;
    if (w[0] < VK_OPCODE_COUNT) {
      size = vk_opcode_flow(w[0]) == VK_FLOW_BODY ? vk_word_sbc(w) : vk_word_size(w);
      if (size < 1 || size > words - p) return false;
      if (vk_opcode_flow(w[0]) == VK_FLOW_BODY && size < 2) return false;
    }
    slot_at[static_cast<size_t>(p)] = static_cast<int32_t>(word_of.size());
    word_of.push_back(p);
    p += size;
  }
  const int32_t count = n();
  target.assign(static_cast<size_t>(count), 0);
  dest.assign(static_cast<size_t>(count), -1);
  for (int32_t s = 0; s < count; s++) {
    const uint8_t* w = at(s);
    if (w[0] >= VK_OPCODE_COUNT) continue;
    const vk_flow flow = vk_opcode_flow(w[0]);
    if (flow == VK_FLOW_JUMP || (flow == VK_FLOW_ARM && vk_word_sbc(w) != 0)) {
      const int64_t t = word_of[s] + static_cast<int64_t>(vk_word_sbc(w));
      if (t < 0 || t >= words || slot_at[static_cast<size_t>(t)] < 0) return false;
      const int32_t ts = slot_at[static_cast<size_t>(t)];
      dest[s] = ts;
      target[ts] = 1;
      if (flow == VK_FLOW_ARM) handlers.push_back(ts);
    }
    if (flow == VK_FLOW_SKIP) {
      if (s + 2 >= count) return false;
      const uint8_t* next = at(s + 1);
      if (next[0] >= VK_OPCODE_COUNT || vk_opcode_flow(next[0]) == VK_FLOW_BODY ||
          vk_word_size(next) != 1) {
        return false;
      }
      target[s + 2] = 1;
    }
  }
  // The last instruction must end the frame or jump.
  const uint8_t* last = at(count - 1);
  if (last[0] < VK_OPCODE_COUNT) {
    const vk_flow flow = vk_opcode_flow(last[0]);
    if (flow != VK_FLOW_END && flow != VK_FLOW_JUMP) return false;
  }
  ins.assign(static_cast<size_t>(count), vk_ins{});
  width.assign(static_cast<size_t>(count), 1);
  ref.assign(static_cast<size_t>(count), REF_NONE);
  return true;
}

// The translation of one image instruction on its own.
void builder::translate_one(int32_t s) {
  const uint8_t* w = at(s);
  const uint8_t a = w[1], b = w[2], c = w[3];
  vk_ins& i = ins[s];
  auto plain = [&](uint8_t top) { set(s, top, a, b, c, 1); };
  switch (w[0]) {
    case VK_OP_EOF: plain(VK_T_EOF); break;
    case VK_OP_ADD: plain(VK_T_ADD); break;
    case VK_OP_SUB: plain(VK_T_SUB); break;
    case VK_OP_MUL: plain(VK_T_MUL); break;
    case VK_OP_DIV: plain(VK_T_DIV); break;
    case VK_OP_POW: plain(VK_T_POW); break;
    case VK_OP_BITAND: plain(VK_T_BITAND); break;
    case VK_OP_BITOR: plain(VK_T_BITOR); break;
    case VK_OP_CMP: plain(VK_T_CMP); break;
    case VK_OP_GET: plain(VK_T_GET); break;
    case VK_OP_SET: plain(VK_T_SET); break;
    case VK_OP_NUMBER:
      plain(VK_T_LOADK);
      i.u.k = vk_word_number(w);
      break;
    case VK_OP_STRING:
      plain(VK_T_LOADS);
      set_ref(s, REF_STRING, add_string(string_at(s)));
      break;
    case VK_OP_GGET: plain(VK_T_GGET); break;
    case VK_OP_GSET: plain(VK_T_GSET); break;
    case VK_OP_MOVE: plain(VK_T_MOVE); break;
    case VK_OP_DEF: {
      plain(VK_T_DEF);
      // The body's code string: the words after the DEF, up to its target.
      const int64_t off = w + 4 - text;
      const int32_t n = 4 * (vk_word_sbc(w) - 1);
      bodies.push_back(vk_body{
          vk_obj{static_cast<uint32_t>(n) | ((code.lo >> 32) + static_cast<uint64_t>(off)) << 32,
                 code.hi},
          nullptr});
      set_ref(s, REF_BODY, static_cast<int32_t>(bodies.size() - 1));
      break;
    }
    case VK_OP_PASS: plain(VK_T_NOP); break;
    case VK_OP_JUMP:
      plain(VK_T_JUMP);
      i.t = static_cast<int16_t>(dest[s] - s);
      break;
    case VK_OP_CALL: plain(VK_T_CALL); break;
    case VK_OP_RETURN: plain(VK_T_RETURN); break;
    case VK_OP_IF: plain(VK_T_IF); break;
    case VK_OP_DEBUG: plain(VK_T_DEBUG); break;
    case VK_OP_EQ: plain(VK_T_EQ); break;
    case VK_OP_LE: plain(VK_T_LE); break;
    case VK_OP_LT: plain(VK_T_LT); break;
    case VK_OP_DICT: plain(b + c > 256 ? VK_T_INVALID : VK_T_DICT); break;
    case VK_OP_LIST: plain(b + c > 256 ? VK_T_INVALID : VK_T_LIST); break;
    case VK_OP_NONE: plain(VK_T_LOADN); break;
    case VK_OP_LEN: plain(VK_T_LEN); break;
    case VK_OP_POS: plain(VK_T_NOP); break;
    case VK_OP_PARAMS: plain(b + c > 256 ? VK_T_INVALID : VK_T_PARAMS); break;
    case VK_OP_IGET: plain(VK_T_IGET); break;
    case VK_OP_FILE: plain(VK_T_FILE); break;
    case VK_OP_NAME: plain(VK_T_NAME); break;
    case VK_OP_NE: plain(VK_T_NE); break;
    case VK_OP_HAS: plain(VK_T_HAS); break;
    case VK_OP_RAISE: plain(VK_T_RAISE); break;
    case VK_OP_SETJMP:
      plain(VK_T_SETJMP);
      i.t = static_cast<int16_t>(dest[s] < 0 ? 0 : dest[s] - s);
      break;
    case VK_OP_MOD: plain(VK_T_MOD); break;
    case VK_OP_LSH: plain(VK_T_LSH); break;
    case VK_OP_RSH: plain(VK_T_RSH); break;
    case VK_OP_ITER: plain(VK_T_ITER); break;
    case VK_OP_DEL: plain(VK_T_DEL); break;
    case VK_OP_REGS: plain(VK_T_REGS); break;
    case VK_OP_BITXOR: plain(VK_T_BITXOR); break;
    case VK_OP_IFN: plain(VK_T_IFN); break;
    case VK_OP_NOT: plain(VK_T_NOT); break;
    case VK_OP_BITNOT: plain(VK_T_BITNOT); break;
    default: plain(VK_T_INVALID); break;
  }
}

// Instructions that fold a constant into the one that uses it, a result into
// its move, and a comparison or a test into the branch that follows it.
void builder::fuse() {
  const int32_t count = n();
  for (int32_t s = 0; s < count; s++) {
    const uint8_t* w = at(s);
    const uint8_t r = w[1];
    if (w[0] == VK_OP_STRING && covered_ok(s, 2)) {
      const uint8_t* u = at(s + 1);
      const uint8_t a = u[1], b = u[2], c = u[3];
      vk_obj k = string_at(s);
      if (u[0] == VK_OP_GGET && b == r) {
        set(s, VK_T_GGETK, a, r, 0, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_GET && c == r && b != r) {
        set(s, VK_T_GETK, a, b, r, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_SET && b == r && a != r) {
        set(s, VK_T_SETK, a, r, c, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_GSET && a == r) {
        set(s, VK_T_GSETK, r, b, 0, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if ((u[0] == VK_OP_FILE || u[0] == VK_OP_NAME) && a == r) {
        set(s, u[0] == VK_OP_FILE ? VK_T_FILEK : VK_T_NAMEK, r, 0, 0, 2);
        set_ref(s, REF_STRING, add_string(k));
      }
      continue;
    }
    if (w[0] == VK_OP_NUMBER && covered_ok(s, 2)) {
      const uint8_t* u = at(s + 1);
      const uint8_t a = u[1], b = u[2], c = u[3];
      int mode = 0;
      if ((is_arith(u[0]) || is_compare(u[0])) && c == r && b != r) mode = 1;
      if ((is_arith(u[0]) || is_compare(u[0])) && b == r && c != r) mode = 2;
      if (mode == 0) continue;
      const double k = vk_word_number(w);
      if (is_arith(u[0])) {
        set(s, arith_op(u[0], mode), a, b, c, 2);
        // A result moved on at once: the common `x = x + 1` of a local.
        if (covered_ok(s, 3) && op(s + 2) == VK_OP_MOVE && at(s + 2)[2] == a &&
            moved_op(ins[s].op) != VK_T_INVALID) {
          ins[s].op = moved_op(ins[s].op);
          ins[s].x = at(s + 2)[1];
          width[s] = 3;
        }
      } else if (covered_ok(s, 4) && test_branch(op(s + 2)) && at(s + 2)[1] == a &&
                 op(s + 3) == VK_OP_JUMP) {
        set(s, compare_op(u[0], mode, test_branch(op(s + 2))), a, b, c, 4);
        ins[s].t = static_cast<int16_t>(dest[s + 3] - s);
      } else {
        set(s, compare_op(u[0], mode, 0), a, b, c, 2);
      }
      ins[s].u.k = k;
      continue;
    }
    if (is_arith(w[0]) && covered_ok(s, 2) && op(s + 1) == VK_OP_MOVE && at(s + 1)[2] == r &&
        moved_op(arith_op(w[0], 0)) != VK_T_INVALID) {
      set(s, moved_op(arith_op(w[0], 0)), r, w[2], w[3], 2);
      ins[s].x = at(s + 1)[1];
      continue;
    }
    if (is_compare(w[0]) && covered_ok(s, 3) && test_branch(op(s + 1)) && at(s + 1)[1] == r &&
        op(s + 2) == VK_OP_JUMP) {
      set(s, compare_op(w[0], 0, test_branch(op(s + 1))), r, w[2], w[3], 3);
      ins[s].t = static_cast<int16_t>(dest[s + 2] - s);
      continue;
    }
    if ((w[0] == VK_OP_IF || w[0] == VK_OP_IFN) && covered_ok(s, 2) && op(s + 1) == VK_OP_JUMP) {
      set(s, w[0] == VK_OP_IF ? VK_T_JF : VK_T_JT, r, 0, 0, 2);
      ins[s].t = static_cast<int16_t>(dest[s + 1] - s);
      continue;
    }
    if (w[0] == VK_OP_PARAMS && w[2] + w[3] <= 256 && covered_ok(s, 2) && op(s + 1) == VK_OP_CALL &&
        at(s + 1)[3] == r) {
      const uint8_t* u = at(s + 1);
      set(s, VK_T_CALLP, u[1], u[2], r, 2);
      ins[s].u.call = vk_call_site{w[3], w[2], 0, 0, 0};
    }
  }
}

void builder::successors(int32_t s, std::vector<int32_t>& out) const {
  const uint8_t* w = at(s);
  if (w[0] >= VK_OPCODE_COUNT) return;
  switch (vk_opcode_flow(w[0])) {
    case VK_FLOW_NEXT:
    case VK_FLOW_ARM:
    case VK_FLOW_BODY: out.push_back(s + 1); break;
    case VK_FLOW_SKIP:
      out.push_back(s + 1);
      out.push_back(s + 2);
      break;
    case VK_FLOW_JUMP: out.push_back(dest[s]); break;
    case VK_FLOW_END: break;
  }
}

// Whether no path from the starts reads register reg before writing it,
// counting the reads of the one slot `allowed` as none (its successors are
// followed). A raise may resume at any handler of the block. Gives up (false)
// on a large search.
bool builder::never_read(int32_t reg, const std::vector<int32_t>& starts, int32_t allowed) {
  constexpr int32_t most = 4096;
  std::vector<uint8_t> seen(static_cast<size_t>(n()), 0);
  std::vector<int32_t> work(starts);
  int32_t visited = 0;
  while (!work.empty()) {
    const int32_t s = work.back();
    work.pop_back();
    if (s < 0 || s >= n() || seen[s]) continue;
    seen[s] = 1;
    if (++visited > most) return false;
    const effects e = effects_of(at(s));
    if (e.raises) work.insert(work.end(), handlers.begin(), handlers.end());
    if (s != allowed) {
      if (e.reads_reg(reg)) return false;
      if (e.kills == reg) continue;
    }
    successors(s, work);
  }
  return true;
}

// Method calls, and range loops: the fused forms that leave a register
// holding something no bound method or list, which is sound only where
// nothing else reads that register.
void builder::fuse_calls() {
  const int32_t count = n();
  for (int32_t s = 0; s < count; s++) {
    if (ins[s].op == VK_T_CALLP) {
      // PARAMS, CALL, NUMBER c 0, ITER v d c: the list only counts the loop.
      const int32_t j = s;
      const uint8_t d = ins[j].a;
      if (j + 3 < count && !target[j + 2] && op(j + 2) == VK_OP_NUMBER &&
          vk_word_number(at(j + 2)) == 0 && op(j + 3) == VK_OP_ITER && at(j + 3)[2] == d &&
          at(j + 2)[1] == at(j + 3)[3] && at(j + 2)[1] != d && ins[j].u.call.n >= 1 &&
          ins[j].u.call.n <= 3 && never_read(d, {j + 3}, j + 3)) {
        ins[j].u.call.kind = VK_SITE_RANGE;
        ins[j].t = 3;
        ins[j].x = at(j + 2)[1];
      }
      continue;
    }
    if (ins[s].op != VK_T_GETK) continue;
    // GETK f obj; straight code that leaves f (and obj) alone; PARAMS; CALL
    // of f. When f is obj, the self waits in f itself and the method in the
    // site, so nothing between may run code that could reach this site.
    const uint8_t f = ins[s].a, obj = ins[s].b;
    const bool self_waits = f == obj;
    int32_t j = s + 2;
    bool ok = true;
    for (; j < count; j++) {
      if (target[j]) {
        ok = false;
        break;
      }
      const uint8_t* w = at(j);
      if (w[0] == VK_OP_PARAMS && ins[j].op == VK_T_CALLP && ins[j].b == f) break;
      if (w[0] >= VK_OPCODE_COUNT || vk_opcode_flow(w[0]) != VK_FLOW_NEXT) {
        ok = false;
        break;
      }
      const effects e = effects_of(w);
      if (e.reads_reg(f) || e.kills == f || e.kills == obj ||
          (w[0] == VK_OP_IGET && (w[1] == f || w[1] == obj))) {
        ok = false;
        break;
      }
      if (self_waits && (w[0] == VK_OP_CALL || w[0] == VK_OP_GET || w[0] == VK_OP_SET ||
                         w[0] == VK_OP_IGET || w[0] == VK_OP_GSET)) {
        ok = false;
        break;
      }
    }
    if (!ok || j >= count || target[j + 1] || j - s > 32767) continue;
    const vk_call_site& site = ins[j].u.call;
    if (f >= site.first && f < site.first + site.n) continue;
    // After the call, f holds the waiting method unless the call wrote it.
    std::vector<int32_t> after = handlers;
    if (ins[j].a != f) after.push_back(j + 2);
    if (!never_read(f, after, -1)) continue;
    ins[s].op = VK_T_GETM;
    ins[s].x = self_waits ? 1 : 0;
    ins[j].op = VK_T_CALLM;
    ins[j].u.call.self = obj;
    ins[j].u.call.kind = self_waits ? VK_SITE_SELF_WAITS : 0;
    ins[j].u.call.getm = static_cast<int16_t>(s - j);
  }
}

// The prologue a call from translated code can skip: REGS, line markers,
// the strings of FILE and NAME, and the plain positional parameters.
void builder::prologue(vk_proto* p) {
  p->entry = 0;
  p->fast_entry = -1;
  if (op(0) != VK_OP_REGS) return;
  p->nregs = at(0)[1];
  p->entry = 1;
  std::vector<int32_t> loaded(256, -1);  // register -> string index, or -2 for None
  std::vector<uint8_t> params;
  vk_obj file = vk_none, name = vk_none;
  int32_t s = 1;
  for (; s < n() && !target[s]; s++) {
    const uint8_t* w = at(s);
    const uint8_t a = w[1], b = w[2], c = w[3];
    if (w[0] == VK_OP_POS) continue;
    if (w[0] == VK_OP_STRING) {
      loaded[a] = add_string(string_at(s));
      continue;
    }
    if ((w[0] == VK_OP_FILE || w[0] == VK_OP_NAME) && loaded[a] >= 0) {
      (w[0] == VK_OP_FILE ? file : name) = strings[static_cast<size_t>(loaded[a])];
      continue;
    }
    if (w[0] == VK_OP_NONE) {
      loaded[a] = -2;
      continue;
    }
    if (w[0] == VK_OP_GET && b == 0 && loaded[c] == -2 && a != 0 && a != c) {
      bool repeated = false;
      for (uint8_t r : params) repeated |= r == a;
      if (repeated) break;
      params.push_back(a);
      loaded[a] = -1;
      continue;
    }
    break;
  }
  p->fast_entry = s;
  p->nparams = static_cast<uint8_t>(params.size());
  p->param_reg = new uint8_t[params.size() + 1];
  if (!params.empty()) std::memcpy(p->param_reg, params.data(), params.size());
  int32_t nloads = 0;
  for (int32_t r = 0; r < 256; r++) nloads += loaded[r] != -1;
  p->nloads = static_cast<uint8_t>(nloads);
  p->load_reg = new uint8_t[static_cast<size_t>(nloads) + 1];
  p->load_value = new vk_obj[static_cast<size_t>(nloads) + 1];
  for (int32_t r = 0, k = 0; r < 256; r++) {
    if (loaded[r] == -1) continue;
    p->load_reg[k] = static_cast<uint8_t>(r);
    p->load_value[k] = loaded[r] == -2 ? vk_none : strings[static_cast<size_t>(loaded[r])];
    k++;
  }
  p->file = file;
  p->name = name;
}

bool is_nop(const vk_ins& i) { return i.op == VK_T_NOP; }

vk_proto* builder::finish() {
  const int32_t count = n();
  auto* p = new vk_proto{};
  p->code = code;
  p->n = count;
  prologue(p);
  // Advances skip the line-marker slots that follow; targets move past them.
  std::vector<int32_t> past(static_cast<size_t>(count) + 1, count);
  for (int32_t s = count - 1; s >= 0; s--) past[s] = is_nop(ins[s]) ? past[s + 1] : s;
  for (int32_t s = 0; s < count; s++) {
    vk_ins& i = ins[s];
    const int32_t next = s + width[s] < count ? past[s + width[s]] : s + width[s];
    i.w = static_cast<uint8_t>(next - s > 255 ? width[s] : next - s);
    // A skip passes the one slot after the instruction.
    if (i.op == VK_T_IF || i.op == VK_T_IFN || i.op == VK_T_ITER) {
      i.t = static_cast<int16_t>(past[s + 2] < count ? past[s + 2] - s : 2);
    }
    if (i.op == VK_T_JUMP || i.op == VK_T_JF || i.op == VK_T_JT ||
        (i.op >= VK_T_JEQ && i.op <= VK_T_JLET_KR)) {
      const int32_t t = s + i.t;
      if (t < count && past[t] - s <= 32767) i.t = static_cast<int16_t>(past[t] - s);
    }
  }
  if (p->entry < count) p->entry = past[p->entry] < count ? past[p->entry] : p->entry;
  if (p->fast_entry >= 0 && p->fast_entry < count) p->fast_entry = past[p->fast_entry];
  if (p->fast_entry >= count) p->fast_entry = -1;
  // Storage, and the pointers into it.
  p->nstrings = static_cast<int32_t>(strings.size());
  p->strings = new vk_obj[strings.size() + 1];
  std::copy(strings.begin(), strings.end(), p->strings);
  p->nkeys = static_cast<int32_t>(keys.size());
  p->keys = new vk_key_cache[keys.size() + 1];
  std::copy(keys.begin(), keys.end(), p->keys);
  p->nbodies = static_cast<int32_t>(bodies.size());
  p->bodies = new vk_body[bodies.size() + 1];
  std::copy(bodies.begin(), bodies.end(), p->bodies);
  for (int32_t s = 0; s < count; s++) {
    vk_ins& i = ins[s];
    switch (ref[s]) {
      case REF_STRING: i.u.s = &p->strings[i.u.bits]; break;
      case REF_KEY: i.u.key = &p->keys[i.u.bits]; break;
      case REF_BODY: i.u.body = &p->bodies[i.u.bits]; break;
      default: break;
    }
  }
  p->ins = new vk_ins[static_cast<size_t>(count)];
  std::copy(ins.begin(), ins.end(), p->ins);
  // Line markers.
  std::vector<int32_t> pos_slot, pos_offset;
  for (int32_t s = 0; s < count; s++) {
    if (op(s) == VK_OP_POS) {
      pos_slot.push_back(s);
      pos_offset.push_back(4 * word_of[s]);
    }
  }
  p->npos = static_cast<int32_t>(pos_slot.size());
  p->pos_slot = new int32_t[pos_slot.size() + 1];
  p->pos_offset = new int32_t[pos_slot.size() + 1];
  std::copy(pos_slot.begin(), pos_slot.end(), p->pos_slot);
  std::copy(pos_offset.begin(), pos_offset.end(), p->pos_offset);
  return p;
}

vk_proto* translate(vk_vm* vm, vk_obj code) {
  builder b;
  b.vm = vm;
  b.code = code;
  b.text = reinterpret_cast<const uint8_t*>(code.text());
  b.words = code.len() / 4;
  if (!b.scan()) return nullptr;
  for (int32_t s = 0; s < b.n(); s++) b.translate_one(s);
  b.fuse();
  b.fuse_calls();
  return b.finish();
}

void free_proto(vk_proto* p) {
  delete[] p->ins;
  delete[] p->pos_slot;
  delete[] p->pos_offset;
  delete[] p->param_reg;
  delete[] p->load_reg;
  delete[] p->load_value;
  delete[] p->strings;
  delete[] p->keys;
  delete[] p->bodies;
  delete p;
}

vk_code_cache& cache_of(vk_vm* vm) {
  if (!vm->code_cache) vm->code_cache = new vk_code_cache;
  return *vm->code_cache;
}

}  // namespace

vk_proto* vk_proto_of(vk_vm* vm, vk_obj code) {
#ifdef VK_LITERAL_ONLY
  constexpr bool literal_only = true;
#else
  constexpr bool literal_only = false;
#endif
  if (literal_only) return nullptr;
  vk_code_cache& cache = cache_of(vm);
  const vk_code_cache::key key{code.text(), code.len()};
  auto it = cache.by_code.find(key);
  if (it != cache.by_code.end()) return it->second;
  vk_proto* p = translate(vm, code);
  cache.by_code.emplace(key, p);
  if (_vk_string* block = code.block()) {
    block->h.bits |= VK_STR_CODE;
    cache.by_block[block].push_back(key);
  }
  return p;
}

void vk_forget_code(vk_vm* vm, _vk_string* block) {
  if (!vm->code_cache) return;
  vk_code_cache& cache = *vm->code_cache;
  auto it = cache.by_block.find(block);
  if (it == cache.by_block.end()) return;
  for (const vk_code_cache::key& key : it->second) {
    auto found = cache.by_code.find(key);
    if (found == cache.by_code.end()) continue;
    if (found->second) free_proto(found->second);
    cache.by_code.erase(found);
  }
  cache.by_block.erase(it);
}

void vk_forget_all_code(vk_vm* vm) {
  if (!vm->code_cache) return;
  for (auto& entry : vm->code_cache->by_code) {
    if (entry.second) free_proto(entry.second);
  }
  delete vm->code_cache;
  vm->code_cache = nullptr;
}

vk_line vk_proto_line(vk_vm* vm, const vk_proto* p, const vk_ins* pc) {
  const int32_t slot = static_cast<int32_t>(pc - p->ins);
  // The last line marker at or before the slot.
  int32_t lo = 0, hi = p->npos;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (p->pos_slot[mid] <= slot) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return {vk_str_lit(""), 0};
  const int32_t off = p->pos_offset[lo - 1];
  const auto* w = reinterpret_cast<const uint8_t*>(p->code.text()) + off;
  return {vk_pos_line(vm, p->code, off), vk_word_ubc(w)};
}

const char* vk_top_name(int op) { return op >= 0 && op < VK_TOP_COUNT ? top_names[op] : nullptr; }

std::string vk_proto_listing(const vk_proto* p) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "slots %d, entry %d, fast entry %d (%d parameters)\n", p->n,
                p->entry, p->fast_entry, p->nparams);
  out += line;
  for (int32_t s = 0; s < p->n; s++) {
    const vk_ins& i = p->ins[s];
    std::snprintf(line, sizeof line, "%6d  %-10s %3d %3d %3d  t%+d w%d x%d\n", s,
                  i.op < VK_TOP_COUNT ? top_names[i.op] : "?", i.a, i.b, i.c, i.t, i.w, i.x);
    out += line;
  }
  return out;
}
