// The optimizer: the passes over a code block's slots that make its
// optimized form.
#include "vm/optimize.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/dict.h"
#include "runtime/string.h"
#include "vm/bytecode.h"

namespace {

// Register effects of an image instruction, for the checks the fused forms
// rest on, from the opcode table's columns. `kills` is a write on the way
// to the next instruction that no raise can skip (IGET and ITER write only
// sometimes, so they kill nothing).
struct effects {
  int32_t reads[3];
  int32_t nreads = 0;
  int32_t range_first = -1;  // reads R[range_first .. range_first+range_n-1] too
  int32_t range_n = 0;
  int32_t kills = -1;
  int32_t may_write = -1;  // a write that happens only sometimes (ITER's item)
  bool raises = true;
  void read(int32_t r) { reads[nreads++] = r; }
  bool reads_reg(int32_t r) const {
    for (int32_t i = 0; i < nreads; i++) {
      if (reads[i] == r) return true;
    }
    return r >= range_first && r < range_first + range_n;
  }
};

// What operand i of w, of register effect E, adds to e.
template <vk_reg_effect E>
inline void take(effects& e, const uint8_t* w, int i) {
  const int32_t r = w[1 + i];
  if constexpr (E == VK_REG_R || E == VK_REG_U) e.read(r);
  if constexpr (E == VK_REG_W) e.kills = r;
  if constexpr (E == VK_REG_S) e.may_write = r;
  if constexpr (E == VK_REG_L || E == VK_REG_P) {
    e.range_first = r;
    e.range_n = vk_range_count(E, w);
  }
}

// One case per row of the opcode table, each straight-line code.
effects effects_of(const uint8_t* w) {
  effects e;
  switch (w[0]) {
#define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raising, top) \
  case number:                                                         \
    take<VK_REG_##ra>(e, w, 0);                                        \
    take<VK_REG_##rb>(e, w, 1);                                        \
    take<VK_REG_##rc>(e, w, 2);                                        \
    e.raises = VK_##raising == VK_RAISES;                              \
    break;
#include "vm/opcodes.h"
#undef VK_OPCODE
    default: break;
  }
  return e;
}

// A set of registers.
struct regset {
  uint64_t bits[4] = {};
  bool has(int32_t r) const { return (bits[r >> 6] >> (r & 63)) & 1; }
  void add(int32_t r) { bits[r >> 6] |= uint64_t{1} << (r & 63); }
  void remove(int32_t r) { bits[r >> 6] &= ~(uint64_t{1} << (r & 63)); }
  void merge(const regset& o) {
    for (int i = 0; i < 4; i++) bits[i] |= o.bits[i];
  }
  bool operator==(const regset& o) const = default;
};

bool is_arith(uint8_t op) {
  return op == VK_OP_ADD || op == VK_OP_SUB || op == VK_OP_MUL || op == VK_OP_DIV ||
         op == VK_OP_MOD;
}
bool is_compare(uint8_t op) {
  return op == VK_OP_EQ || op == VK_OP_NE || op == VK_OP_LT || op == VK_OP_LE;
}

// The translated opcode of an arithmetic or comparison image opcode in one
// operand mode (0 registers, 1 constant right, 2 constant left), and of its
// branching form for comparisons (branch 0 none, 1 going to the target when
// false, for IF, 2 when true, for IFN): vm/tops.h lists every plain
// operation's modes after it, and each branching set of comparisons in the
// order of the plain ones.
uint8_t arith_op(uint8_t op, int mode) { return static_cast<uint8_t>(vk_opcodes[op].top + mode); }
constexpr int32_t BRANCH_FORMS = VK_T_JEQ - VK_T_EQ;
static_assert(VK_T_JEQT - VK_T_JEQ == BRANCH_FORMS && VK_T_JLE_KR - VK_T_JEQ == BRANCH_FORMS - 1);
static_assert(VK_T_MOD_KR - VK_T_MOD == 2 && VK_T_LE_KR - VK_T_LE == 2);
uint8_t compare_op(uint8_t op, int mode, int branch) {
  return static_cast<uint8_t>(vk_opcodes[op].top + mode + branch * BRANCH_FORMS);
}

// 1 for IF, 2 for IFN: the branch a test followed by a JUMP makes.
int test_branch(uint8_t op) { return op == VK_OP_IF ? 1 : (op == VK_OP_IFN ? 2 : 0); }

// Slots a search for a register's next read may visit before it gives up:
// enough for a whole loop.
constexpr int32_t LONG_SEARCH = 4096;

struct builder {
  builder(vk_vm* v, const vk_obj& c, const vk_layout& l)
      : vm(v),
        code(c),
        layout(l),
        text(reinterpret_cast<const uint8_t*>(c.text())),
        word_of(l.word_of) {}

  vk_vm* vm;
  vk_obj code;
  const vk_layout& layout;
  const uint8_t* text;
  const std::vector<int32_t>& word_of;  // slot -> word
  std::vector<uint8_t> target;          // slot is a jump or handler target
  std::vector<int32_t> dest;            // slot -> slot it jumps to (JUMP, SETJMP), or -1
  std::vector<int32_t> handlers;        // slots a raise may resume at
  std::vector<vk_ins> ins;
  std::vector<uint8_t> width;  // slots each instruction covers
  std::vector<vk_obj> strings;
  std::vector<vk_key_cache> keys;
  std::vector<vk_divisor> divisors;
  std::vector<vk_body> bodies;
  // The register effects of each slot's instruction, and for the searches
  // the query that last visited each slot (so none clears anything).
  std::vector<effects> fx;
  std::vector<uint32_t> visited_by;
  uint32_t query = 0;
  std::vector<int32_t> work;
  // The registers some path from each slot may read before writing them,
  // and those the block's handlers may read.
  std::vector<regset> live_in;
  regset handler_live;
  // Slot indices stored in u while building; made pointers at the end.
  enum : uint8_t { REF_NONE, REF_STRING, REF_KEY, REF_BODY, REF_DIVISOR };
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

  vk_obj string_at(int32_t slot) const { return vk_string_of(code, at(slot)); }
  int32_t add_string(vk_obj s) {
    strings.push_back(s);
    return static_cast<int32_t>(strings.size() - 1);
  }
  int32_t add_key(vk_obj s) {
    vk_key_cache k{};
    k.key = s;
    k.hash = vk_hash_string(vm, s);
    k.seen_key = s;
    k.own_entry = -1;
    k.list_method = -2;
    k.string_method = -2;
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

  void scan();
  void translate_one(int32_t s);
  void fuse();
  void fuse_calls();
  bool never_read(int32_t reg, std::span<const int32_t> starts, int32_t allowed, int32_t most);
  bool dead_at(int32_t s, int32_t reg) const { return s < n() && !live_in[s].has(reg); }
  void liveness();
  bool write_unseen(int32_t i, int32_t e, int32_t reg);
  void retarget_moves();
  void thread_jumps();
  void forward_to_store(int32_t s);
  bool test_ways(int32_t s, const std::vector<int32_t>& past, int32_t* yes, int32_t* no) const;
  void loop_back(vk_ins& i, int32_t s, int32_t c, const std::vector<int32_t>& past,
                 const std::vector<int32_t>& index);
  // Where execution may go after slot s: up to two slots in out; the count.
  int32_t successors(int32_t s, int32_t out[2]) const;
  void prologue(vk_proto* p);
  vk_proto* finish();
};

// What the passes need besides the layout: where each slot jumps, which
// slots are targets and handlers, and the register effects of each slot.
void builder::scan() {
  const int32_t count = n();
  target.assign(static_cast<size_t>(count), 0);
  dest.assign(static_cast<size_t>(count), -1);
  fx.resize(static_cast<size_t>(count));
  for (int32_t s = 0; s < count; s++) {
    const uint8_t* w = at(s);
    const vk_flow flow = vk_opcode_flow(w[0]);
    if (flow == VK_FLOW_JUMP || (flow == VK_FLOW_ARM && vk_word_sbc(w) != 0)) {
      const int32_t ts = vk_slot_at(layout, word_of[s] + static_cast<int64_t>(vk_word_sbc(w)));
      dest[s] = ts;
      target[ts] = 1;
      if (flow == VK_FLOW_ARM) handlers.push_back(ts);
    }
    if (flow == VK_FLOW_SKIP) target[s + 2] = 1;
    fx[s] = effects_of(w);
  }
  visited_by.assign(static_cast<size_t>(count), 0);
  ins.assign(static_cast<size_t>(count), vk_ins{});
  width.assign(static_cast<size_t>(count), 1);
  ref.assign(static_cast<size_t>(count), REF_NONE);
}

// The translation of one image instruction on its own.
void builder::translate_one(int32_t s) {
  const uint8_t* w = at(s);
  vk_ins& i = ins[s];
  i = vk_plain_ins(w);
  switch (w[0]) {
    case VK_OP_STRING: set_ref(s, REF_STRING, add_string(string_at(s))); break;
    case VK_OP_DEF:
      bodies.push_back(vk_body{vk_body_of(code, w), nullptr});
      set_ref(s, REF_BODY, static_cast<int32_t>(bodies.size() - 1));
      break;
    case VK_OP_JUMP: i.t = static_cast<int16_t>(dest[s] - s); break;
    case VK_OP_SETJMP:
      // x: arms a handler at T (which may be the SETJMP itself); else disarms.
      i.x = dest[s] < 0 ? 0 : 1;
      i.t = static_cast<int16_t>(dest[s] < 0 ? 0 : dest[s] - s);
      break;
    default: break;
  }
}

// Instructions that fold a constant into the one that uses it, and a
// comparison or a test into the branch that follows it. The fused forms do
// not store what the image's covered instructions leave in a register that
// nothing reads afterwards (the constant, the key, the test's result); where
// something may read it, the instructions stay apart.
void builder::fuse() {
  const int32_t count = n();
  for (int32_t s = 0; s < count; s++) {
    const uint8_t* w = at(s);
    const uint8_t r = w[1];
    if (w[0] == VK_OP_STRING && covered_ok(s, 2)) {
      const uint8_t* u = at(s + 1);
      const uint8_t a = u[1], b = u[2], c = u[3];
      vk_obj k = string_at(s);
      if ((u[0] == VK_OP_FILE || u[0] == VK_OP_NAME) && a == r) {
        set(s, u[0] == VK_OP_FILE ? VK_T_FILEK : VK_T_NAMEK, r, 0, 0, 2);
        set_ref(s, REF_STRING, add_string(k));
        continue;
      }
      if (!write_unseen(s, s + 1, r)) continue;
      if (u[0] == VK_OP_GGET && b == r) {
        set(s, VK_T_GGETK, a, r, 0, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_GET && c == r && b != r) {
        set(s, VK_T_GETK, a, b, r, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_SET && b == r && a != r && c != r) {
        set(s, VK_T_SETK, a, r, c, 2);
        set_ref(s, REF_KEY, add_key(k));
      } else if (u[0] == VK_OP_GSET && a == r && b != r) {
        set(s, VK_T_GSETK, r, b, 0, 2);
        set_ref(s, REF_KEY, add_key(k));
      }
      continue;
    }
    if (w[0] == VK_OP_NUMBER && covered_ok(s, 2)) {
      const uint8_t* u = at(s + 1);
      const uint8_t a = u[1], b = u[2], c = u[3];
      int mode = 0;
      if ((is_arith(u[0]) || is_compare(u[0])) && c == r && b != r) mode = 1;
      if ((is_arith(u[0]) || is_compare(u[0])) && b == r && c != r) mode = 2;
      if (u[0] == VK_OP_SET && c == r && a != r && b != r && write_unseen(s, s + 1, r)) {
        set(s, VK_T_SETV, a, b, r, 2);
        ins[s].u.k = vk_word_number(w);
        continue;
      }
      if (mode == 0) {
        forward_to_store(s);
        continue;
      }
      if (!write_unseen(s, s + 1, r)) continue;
      const double k = vk_word_number(w);
      if (u[0] == VK_OP_MOD && mode == 1 && k >= 1 && k < 2147483648.0 &&
          k == static_cast<int64_t>(k)) {
        set(s, VK_T_MOD_RKI, a, b, c, 2);
        divisors.push_back(vk_divisor{k, 1 / k, static_cast<int64_t>(k)});
        set_ref(s, REF_DIVISOR, static_cast<int32_t>(divisors.size() - 1));
        continue;
      }
      if (is_arith(u[0])) {
        set(s, arith_op(u[0], mode), a, b, c, 2);
      } else if (covered_ok(s, 4) && test_branch(op(s + 2)) && at(s + 2)[1] == a &&
                 op(s + 3) == VK_OP_JUMP && write_unseen(s, s + 3, r) &&
                 write_unseen(s + 1, s + 3, a)) {
        set(s, compare_op(u[0], mode, test_branch(op(s + 2))), a, b, c, 4);
        ins[s].t = static_cast<int16_t>(dest[s + 3] - s);
      } else {
        set(s, compare_op(u[0], mode, 0), a, b, c, 2);
      }
      ins[s].u.k = k;
      continue;
    }
    if (is_compare(w[0]) && covered_ok(s, 3) && test_branch(op(s + 1)) && at(s + 1)[1] == r &&
        op(s + 2) == VK_OP_JUMP && write_unseen(s, s + 2, r)) {
      set(s, compare_op(w[0], 0, test_branch(op(s + 1))), r, w[2], w[3], 3);
      ins[s].t = static_cast<int16_t>(dest[s + 2] - s);
      continue;
    }
    if ((w[0] == VK_OP_IF || w[0] == VK_OP_IFN) && covered_ok(s, 2) && op(s + 1) == VK_OP_JUMP) {
      set(s, w[0] == VK_OP_IF ? VK_T_JF : VK_T_JT, r, 0, 0, 2);
      ins[s].t = static_cast<int16_t>(dest[s + 1] - s);
      continue;
    }
    if (w[0] == VK_OP_PARAMS && covered_ok(s, 2) && op(s + 1) == VK_OP_CALL && at(s + 1)[3] == r) {
      const uint8_t* u = at(s + 1);
      set(s, VK_T_CALLP, u[1], u[2], r, 2);
      ins[s].u.call = vk_call_site{w[3], w[2], 0, 0, 0};
      if (write_unseen(s, s + 1, r)) ins[s].u.call.kind = VK_SITE_LIST_UNSEEN;
    }
  }
}

// A test whose branch lands on another test of the same register (the
// chains of `and` and `or`) knows how that one goes: the branch goes on to
// where the last test of the chain leads. Only a JUMP that nothing else
// jumps to is rerouted, so the register's truth on the way is certain.
void builder::thread_jumps() {
  const int32_t count = n();
  // Where a jump back lands stays a target, and a JUMP there is never
  // rerouted: a frame running the plain form may go on in this one there
  // (vk_proto_switch).
  std::vector<uint8_t> lands(static_cast<size_t>(count), 0);
  for (int32_t s = 0; s < count; s++) {
    if (op(s) == VK_OP_JUMP && dest[s] <= s) lands[dest[s]] = target[dest[s]] = 1;
  }
  for (int32_t s = 0; s + 1 < count; s++) {
    const uint8_t tested = op(s);
    if ((tested != VK_OP_IF && tested != VK_OP_IFN) || op(s + 1) != VK_OP_JUMP || target[s + 1]) {
      continue;
    }
    const uint8_t r = at(s)[1];
    // The register's truth when the JUMP runs: IF jumps on a false value.
    const bool truth = tested == VK_OP_IFN;
    int32_t t = dest[s + 1];
    for (int32_t steps = 0; steps < 64 && t >= 0 && t + 1 < count; steps++) {
      const uint8_t o = op(t);
      if (o == VK_OP_POS || o == VK_OP_PASS) {
        t++;
        continue;
      }
      if ((o != VK_OP_IF && o != VK_OP_IFN) || at(t)[1] != r) break;
      // IF skips its next word on a true value, IFN on a false one.
      const bool skips = (o == VK_OP_IF) == truth;
      if (skips) {
        t += 2;
      } else if (op(t + 1) == VK_OP_JUMP) {
        t = dest[t + 1];
      } else {
        break;
      }
    }
    if (t >= 0 && t < count && t != dest[s + 1] && t - (s + 1) >= -32768 && t - (s + 1) <= 32767) {
      dest[s + 1] = t;
      ins[s + 1].t = static_cast<int16_t>(t - (s + 1));
    }
  }
  // A test that only rerouted branches reached is a target no more.
  for (int32_t s = 0; s < count; s++) target[s] = lands[s];
  for (int32_t s = 0; s < count; s++) {
    if (dest[s] >= 0) target[dest[s]] = 1;
    if (vk_opcode_flow(op(s)) == VK_FLOW_SKIP) target[s + 2] = 1;
  }
}

// NUMBER r k, straight code that leaves r alone, then SET a b r (`x[i] = 0`
// with the index computed after the value): the store takes k itself and
// the NUMBER is left out, when nothing else reads r.
void builder::forward_to_store(int32_t s) {
  const uint8_t r = at(s)[1];
  for (int32_t j = s + 1; j < n() && j - s <= 8 && !target[j]; j++) {
    const uint8_t* w = at(j);
    if (w[0] == VK_OP_SET && w[3] == r && w[1] != r && w[2] != r) {
      // A string key just before fuses with the store instead.
      if (op(j - 1) == VK_OP_STRING || !write_unseen(s, j, r)) return;
      set(j, VK_T_SETV, w[1], w[2], r, 1);
      ins[j].u.k = vk_word_number(at(s));
      set(s, VK_T_NOP, 0, 0, 0, 1);
      return;
    }
    if (vk_opcode_flow(w[0]) != VK_FLOW_NEXT) return;
    const effects& e = fx[j];
    if (e.reads_reg(r) || e.kills == r || e.may_write == r) return;
  }
}

// Translated instructions that compute their result before storing it in
// R[a], so that it may go to another register as well.
bool retargetable(const vk_ins& i) {
  switch (i.op) {
    case VK_T_LOADK:
    case VK_T_LOADS:
    case VK_T_LOADN:
    case VK_T_MOVE:
    case VK_T_CMP:
    case VK_T_NOT:
    case VK_T_GET:
    case VK_T_GETK:
    case VK_T_GGETK:
    case VK_T_HAS:
    case VK_T_LEN:
    case VK_T_LIST:
    case VK_T_DICT:
    case VK_T_BITAND:
    case VK_T_BITOR:
    case VK_T_BITXOR:
    case VK_T_LSH:
    case VK_T_RSH:
    case VK_T_BITNOT:
    case VK_T_POW: return true;
    case VK_T_CALLP:
    case VK_T_CALLM: return !(i.u.call.kind & VK_SITE_RANGE);
    default:
      return (i.op >= VK_T_ADD && i.op <= VK_T_MOD_RKI) || (i.op >= VK_T_EQ && i.op <= VK_T_LE_KR);
  }
}

// An instruction whose result is moved on at once to a register of its
// own (`x = y + 1` of a local goes through a temporary) stores it there
// directly when nothing reads the temporary afterwards.
void builder::retarget_moves() {
  const int32_t count = n();
  for (int32_t s = 0; s < count; s++) {
    vk_ins& i = ins[s];
    const int32_t e = s + width[s] - 1;
    if (!retargetable(i) || !covered_ok(s, width[s] + 1) || op(e + 1) != VK_OP_MOVE) continue;
    const uint8_t* m = at(e + 1);
    if (m[2] != i.a || m[1] == i.a || !write_unseen(e, e + 1, i.a)) continue;
    i.a = m[1];
    width[s]++;
  }
}

int32_t builder::successors(int32_t s, int32_t out[2]) const {
  switch (vk_opcode_flow(op(s))) {
    case VK_FLOW_NEXT:
    case VK_FLOW_ARM:
    case VK_FLOW_BODY: out[0] = s + 1; return 1;
    case VK_FLOW_SKIP:
      out[0] = s + 1;
      out[1] = s + 2;
      return 2;
    case VK_FLOW_JUMP: out[0] = dest[s]; return 1;
    case VK_FLOW_END: return 0;
  }
  return 0;
}

// Whether a store in reg by slot i, left out of an instruction that covers
// slots up to e (and reads the stored value only from its own operand),
// would be read by nothing: not by a handler that a later covered slot may
// raise to, and not on a path that leaves the run before reg is written.
bool builder::write_unseen(int32_t i, int32_t e, int32_t reg) {
  for (int32_t j = i;; j++) {
    if (j > i) {
      if (fx[j].raises && handler_live.has(reg)) return false;
      if (fx[j].kills == reg) return true;
    }
    int32_t next[2];
    const int32_t k = successors(j, next);
    for (int32_t x = 0; x < k; x++) {
      if (next[x] == j + 1 && next[x] <= e) continue;
      if (!dead_at(next[x], reg)) return false;
    }
    if (j >= e) return true;
  }
}

// Backward over the slots until nothing changes: a slot's live registers
// are those it reads, those live after it that it does not write (ITER
// writes its item only on the way into the loop body), and, when it may
// raise, those the handlers read.
void builder::liveness() {
  const int32_t count = n();
  live_in.assign(static_cast<size_t>(count), regset{});
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t s = count - 1; s >= 0; s--) {
      const effects& e = fx[s];
      int32_t next[2];
      const int32_t k = successors(s, next);
      regset live;
      for (int32_t x = 0; x < k; x++) {
        if (next[x] < 0 || next[x] >= count) continue;
        if (x == 1 && op(s) == VK_OP_ITER) {
          regset body = live_in[next[x]];
          body.remove(e.may_write);
          live.merge(body);
        } else {
          live.merge(live_in[next[x]]);
        }
      }
      if (e.kills >= 0) live.remove(e.kills);
      for (int32_t r = 0; r < e.nreads; r++) live.add(e.reads[r]);
      for (int32_t r = 0; r < e.range_n; r++) live.add(e.range_first + r);
      if (e.raises) live.merge(handler_live);
      if (!(live == live_in[s])) {
        live_in[s] = live;
        changed = true;
      }
    }
    regset at_handlers;
    for (int32_t h : handlers) at_handlers.merge(live_in[h]);
    if (!(at_handlers == handler_live)) {
      handler_live = at_handlers;
      changed = true;
    }
  }
}

// Whether no path from the starts reads register reg before writing it,
// counting the reads of the one slot `allowed` as none (its successors are
// followed). A raise may resume at any handler of the block. Gives up (false)
// after visiting `most` slots.
bool builder::never_read(int32_t reg, std::span<const int32_t> starts, int32_t allowed,
                         int32_t most) {
  const uint32_t q = ++query;
  work.assign(starts.begin(), starts.end());
  int32_t visited = 0;
  bool to_handlers = false;
  while (!work.empty()) {
    const int32_t s = work.back();
    work.pop_back();
    if (s < 0 || s >= n()) return false;
    if (visited_by[s] == q) continue;
    visited_by[s] = q;
    if (++visited > most) return false;
    const effects& e = fx[s];
    // A raise may resume at any handler: they are searched once.
    if (e.raises && !to_handlers) {
      work.insert(work.end(), handlers.begin(), handlers.end());
      to_handlers = true;
    }
    if (s != allowed) {
      if (e.reads_reg(reg)) return false;
      if (e.kills == reg) continue;
    }
    int32_t next[2];
    int32_t k = successors(s, next);
    // ITER writes its item on the way into the loop body only.
    if (op(s) == VK_OP_ITER && e.may_write == reg) k = 1;
    work.insert(work.end(), next, next + k);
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
          ins[j].u.call.n <= 3 &&
          never_read(d, std::array<int32_t, 1>{j + 3}, j + 3, LONG_SEARCH)) {
        ins[j].u.call.kind |= VK_SITE_RANGE;
        ins[j].t = 3;
        ins[j].x = at(j + 2)[1];
        // A counter only the loop reads need not be kept: the count then
        // carries the next item itself.
        if (never_read(ins[j].x, std::array<int32_t, 1>{j + 3}, j + 3, LONG_SEARCH)) {
          ins[j].u.call.kind |= VK_SITE_RANGE_NEXT;
        }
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
      if (vk_opcode_flow(w[0]) != VK_FLOW_NEXT) {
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
    if (!never_read(f, after, -1, LONG_SEARCH)) continue;
    ins[s].op = VK_T_GETM;
    ins[s].x = self_waits ? 1 : 0;
    ins[j].op = VK_T_CALLM;
    ins[j].u.call.self = obj;
    if (self_waits) ins[j].u.call.kind |= VK_SITE_SELF_WAITS;
    ins[j].u.call.getm = static_cast<int16_t>(s - j);
  }
}

// The prologue a call from translated code can skip: REGS, line markers,
// the strings of FILE and NAME, and the plain positional parameters.
void builder::prologue(vk_proto* p) {
  p->fast_entry = -1;
  p->nregs = at(0)[1];
  p->entry = 1;
  std::vector<int32_t> loaded(256, -1);  // register -> string index, or -2 for None
  std::vector<uint8_t> params;
  int32_t arity_least = -1;  // the least arguments a skipped ARITY takes
  vk_obj file = vk_none, name = vk_none;
  int32_t s = 1;
  for (; s < n() && !target[s]; s++) {
    // The fast entry starts an instruction: the prologue ends before a run
    // that another instruction covers, the file and name stores apart.
    if (width[s] > 1 && ins[s].op != VK_T_FILEK && ins[s].op != VK_T_NAMEK) break;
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
    // The count check before the parameters: the call protocol makes it.
    if (w[0] == VK_OP_ARITY && params.empty() && loaded[a] >= 0) {
      p->arity_names = strings[static_cast<size_t>(loaded[a])];
      p->arity_max = c;
      arity_least = b;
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
  // The fast entry takes at least the parameters it skips, so it may skip
  // the count only when they are the least the function takes.
  if (arity_least >= 0 && arity_least != static_cast<int32_t>(params.size())) {
    p->fast_entry = -1;
    p->arity_names = vk_none;
    return;
  }
  p->fast_entry = s;
  p->nparams = static_cast<uint8_t>(params.size());
  p->param_reg = new uint8_t[params.size() + 1];
  if (!params.empty()) std::memcpy(p->param_reg, params.data(), params.size());
  // A constant the prologue leaves where nothing reads it needs no load.
  for (int32_t r = 0; r < 256; r++) {
    if (loaded[r] != -1 && (s >= n() || dead_at(s, r))) loaded[r] = -1;
  }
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

// A copy of v in an array of one item more, as the arrays of a translated
// form are (vm/translate.cpp); its count goes to n.
template <class T>
T* array_of(const std::vector<T>& v, int32_t* n) {
  *n = static_cast<int32_t>(v.size());
  T* a = new T[v.size() + 1];
  std::copy(v.begin(), v.end(), a);
  return a;
}

// Where the translated test at slot s goes when its condition is true and
// when it is false, as slots; false when it is not such a test.
bool builder::test_ways(int32_t s, const std::vector<int32_t>& past, int32_t* yes,
                        int32_t* no) const {
  const vk_ins& i = ins[s];
  const int32_t next = past[s + width[s]];
  const int32_t target = past[s + i.t];
  if (i.op == VK_T_JF || (i.op >= VK_T_JEQ && i.op < VK_T_JEQT)) {
    *yes = next;
    *no = target;
    return true;
  }
  if (i.op == VK_T_JT || (i.op >= VK_T_JEQT && i.op <= VK_T_JLET_KR)) {
    *yes = target;
    *no = next;
    return true;
  }
  return false;
}

// A loop's jump back to its test (a for loop's ITER, a while loop's
// comparison) becomes a copy of the test, so a round of the loop takes one
// instruction less: the copy goes on into the body, or leaves the loop. The
// copied tests raise nothing past the loop's first round but a stop at a
// limit, which shows the jump's line, as the plain form's jump does.
void builder::loop_back(vk_ins& i, int32_t s, int32_t c, const std::vector<int32_t>& past,
                        const std::vector<int32_t>& index) {
  const int32_t head = past[s + ins[s].t];
  if (head > s || head >= n()) return;
  const vk_ins& test = ins[head];
  const int32_t after = past[s + 1];
  if (test.op == VK_T_ITER && after < n()) {
    // ITER goes to its target with an item, else on to the JUMP that leaves.
    int32_t out = past[head + 1];
    if (ins[out].op == VK_T_JUMP) out = past[out + ins[out].t];
    // The way out takes no step, so it must go forward (vm/exec.cpp).
    if (out >= n() || index[out] <= c) return;
    i = test;
    i.op = VK_T_ITERB;
    i.t = static_cast<int16_t>(index[past[head + 2]] - c);
    i.u.off = index[out] - c;
    return;
  }
  int32_t yes, no;
  if (!test_ways(head, past, &yes, &no) || yes >= n() || no >= n()) return;
  int32_t go, when_true;
  if (no == after) {
    go = yes;
    when_true = 1;
  } else if (yes == after) {
    go = no;
    when_true = 0;
  } else {
    return;
  }
  i = test;
  if (test.op == VK_T_JF || test.op == VK_T_JT) {
    i.op = when_true ? VK_T_JT : VK_T_JF;
  } else {
    const int32_t base = test.op >= VK_T_JEQT ? test.op - BRANCH_FORMS : test.op;
    i.op = static_cast<uint8_t>(when_true ? base + BRANCH_FORMS : base);
  }
  i.t = static_cast<int16_t>(index[go] - c);
}

vk_proto* builder::finish() {
  const int32_t count = n();
  auto* p = new vk_proto{};
  p->code = code;
  prologue(p);
  // The instructions go in order into one array, without the line markers
  // and the slots that fused instructions cover, so each one's next is the
  // one after it; targets move to the instruction at or after them.
  // A jump to the instruction after it is a line marker too.
  std::vector<int32_t> past(static_cast<size_t>(count) + 1, count);
  for (int32_t s = count - 1; s >= 0; s--) {
    const bool to_next =
        ins[s].op == VK_T_JUMP && ins[s].t > 0 && past[s + ins[s].t] == past[s + 1];
    past[s] = is_nop(ins[s]) || to_next ? past[s + 1] : s;
  }
  auto skipped = [&](int32_t s) { return past[s] != s; };
  std::vector<int32_t> index(static_cast<size_t>(count) + 1, -1);
  std::vector<int32_t> slots;
  for (int32_t s = 0; s < count; s += width[s]) {
    if (skipped(s)) continue;
    index[s] = static_cast<int32_t>(slots.size());
    slots.push_back(s);
  }
  auto at_or_after = [&](int32_t s) { return index[past[s]]; };
  std::vector<vk_ins> out;
  out.reserve(slots.size());
  for (int32_t c = 0; c < static_cast<int32_t>(slots.size()); c++) {
    const int32_t s = slots[c];
    vk_ins i = ins[s];
    // The slot the instruction's target names. Only jumps and branches take
    // a step when they go back (vm/exec.cpp); the other transfers go
    // forward: the skips to s + 2 and the range count to its ITER at s + 3
    // land on slots after s, never covered by another instruction.
    int32_t to = -1;
    if (i.op == VK_T_IF || i.op == VK_T_IFN || i.op == VK_T_ITER) to = s + 2;
    if (i.op == VK_T_JUMP || i.op == VK_T_JF || i.op == VK_T_JT ||
        (i.op >= VK_T_JEQ && i.op <= VK_T_JLET_KR) || (i.op == VK_T_SETJMP && i.x) ||
        (i.op == VK_T_CALLP && (i.u.call.kind & VK_SITE_RANGE))) {
      to = s + i.t;
    }
    if (to >= 0) i.t = static_cast<int16_t>(at_or_after(to) - c);
    if (i.op == VK_T_CALLM) i.u.call.getm = static_cast<int16_t>(index[s + i.u.call.getm] - c);
    if (i.op == VK_T_JUMP) loop_back(i, s, c, past, index);
    // A jump back is where a loop counts its steps (runtime/limits.h); so do
    // the branches that go back (see BRANCH in vm/exec.cpp).
    if (i.op == VK_T_JUMP && i.t <= 0) i.op = VK_T_LOOP;
    out.push_back(i);
  }
  p->n = static_cast<int32_t>(out.size());
  p->entry = at_or_after(p->entry);
  if (p->fast_entry >= 0 && p->fast_entry < count) p->list_read = !dead_at(p->fast_entry, 0);
  if (p->fast_entry >= 0) p->fast_entry = p->fast_entry < count ? at_or_after(p->fast_entry) : -1;
  p->exact_args = p->fast_entry >= 0 ? p->nparams : -1;
  p->slot_of = array_of(slots, &p->n);
  // Storage, and the pointers into it.
  p->strings = array_of(strings, &p->nstrings);
  p->keys = array_of(keys, &p->nkeys);
  p->bodies = array_of(bodies, &p->nbodies);
  p->divisors = array_of(divisors, &p->ndivisors);
  for (int32_t c = 0; c < p->n; c++) {
    vk_ins& i = out[c];
    switch (ref[slots[c]]) {
      case REF_STRING: i.u.s = &p->strings[i.u.bits]; break;
      case REF_KEY: i.u.key = &p->keys[i.u.bits]; break;
      case REF_BODY: i.u.body = &p->bodies[i.u.bits]; break;
      case REF_DIVISOR: i.u.div = &p->divisors[i.u.bits]; break;
      default: break;
    }
  }
  p->ins = array_of(out, &p->n);
  // Line markers.
  std::vector<int32_t> pos_slot, pos_offset;
  for (int32_t s = 0; s < count; s++) {
    if (op(s) == VK_OP_POS) {
      pos_slot.push_back(s);
      pos_offset.push_back(4 * word_of[s]);
    }
  }
  p->pos_slot = array_of(pos_slot, &p->npos);
  p->pos_offset = array_of(pos_offset, &p->npos);
  return p;
}

}  // namespace

vk_proto* vk_optimize(vk_vm* vm, const vk_obj& code, const vk_layout& l) {
  if (l.nregs == 0) return nullptr;
  builder b(vm, code, l);
  b.scan();
  for (int32_t s = 0; s < b.n(); s++) b.translate_one(s);
  b.thread_jumps();
  b.liveness();
  b.fuse();
  b.fuse_calls();
  b.retarget_moves();
  return b.finish();
}
