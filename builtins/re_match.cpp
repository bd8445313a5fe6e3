// Module re: the backtracking machine that runs a compiled pattern.
#include <cstring>
#include <vector>

#include "builtins/re_program.h"
#include "builtins/utf8.h"
#include "runtime/limits.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

// Takes the caller's name, the test that needed a class, and the byte offset, in that order, as
// needs_unicode() passes them.
constexpr const char* NEEDS_UNICODE =
    "(%s) ValueError: %s met the non-ASCII character at offset %ld, whose class needs Unicode's "
    "tables, which velkor lacks; add re.ASCII to class it as Python's ASCII mode does";

// Instructions per step of the budget.
constexpr int32_t INSTRUCTIONS_PER_STEP = 64;
// What a byte that starts no character stands for: beyond every character.
constexpr int32_t LONE_BYTE = 0x110000;

// backtrack() resumes at CHOICE and NOT_CHOICE. The UNDO kinds put back an old value on the way
// down, and BARRIER marks where cut() stops and is simply dropped when backtracking passes it.
enum entry_kind : int32_t { CHOICE, UNDO_SLOT, UNDO_REGISTER, BARRIER, NOT_CHOICE };

struct entry {
  entry_kind kind;
  int32_t a;  // an instruction, a slot or a register
  int64_t b;  // a position, or the value to restore
};

struct character {
  int32_t code;
  int32_t len;
};

bool ascii_digit(int32_t c) { return c >= '0' && c <= '9'; }
bool ascii_space(int32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Setting bit 0x20 maps 'A'..'Z' onto 'a'..'z' (0x41 becomes 0x61), so one range test covers both
// cases.
bool ascii_word(int32_t c) {
  return ascii_digit(c) || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
int32_t lower(int32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The characters outside ASCII that Python's IGNORECASE takes for an ASCII
// letter: dotted and dotless I, the long s and the Kelvin sign.
int32_t ascii_twin(int32_t c) {
  switch (c) {
    case 0x130:
    case 0x131: return 'i';
    case 0x17f: return 's';
    case 0x212a: return 'k';
    default: return -1;
  }
}

// Runs one program over s[0, end) without recursion: attempt() steps through the instructions and
// pushes onto stack_ both the alternatives still to try and the old value of each slot or register
// it overwrites. When a test fails, backtrack() pops back to the newest alternative, restoring
// state as it goes. One machine serves many attempts of a search.
class machine {
 public:
  machine(vk_vm* vm, const char* who, const vk_re_program& p, const char* s, int64_t end)
      : vm_(vm), who_(who), p_(p), s_(s), end_(end), stack_(vk_re_allocator<entry>(vm)),
        ascii_((p.flags & VK_RE_ASCII) != 0) {
    slots_.assign(static_cast<size_t>(last_ + 1), -1);
    registers_.assign(static_cast<size_t>(p.registers), -1);
  }

  // Tries a match that begins exactly at start. Slots are reset to -1 and the stack is emptied,
  // but a register keeps its value from an earlier attempt until a MARK stores to it.
  bool attempt(int64_t start, bool full, bool not_empty) {
    std::fill(slots_.begin(), slots_.end(), -1);
    stack_.clear();
    int32_t pc = 0;
    int64_t pos = start;
    for (;;) {
      // count_ carries over from one attempt to the next, so a search made of many short attempts
      // is still charged.
      if (++count_ == INSTRUCTIONS_PER_STEP) {
        count_ = 0;
        vk_charge(vm_, 1);
      }
      const vk_re_insn& in = p_.code[static_cast<size_t>(pc)];
      bool ok = true;
      switch (in.op) {
        case VK_RE_CHAR: {
          if (pos >= end_) {
            ok = false;
            break;
          }
          const character c = at(pos);
          ok = c.code == in.a || (in.b != 0 && same_folded(in.a, c.code));
          // Moving pos even when the test failed is harmless, since backtrack() replaces it or
          // ends the attempt.
          pos += c.len;
          break;
        }
        case VK_RE_ANY: {
          if (pos >= end_ || (in.a == 0 && s_[pos] == '\n')) {
            ok = false;
            break;
          }
          pos += at(pos).len;
          break;
        }
        case VK_RE_SET: {
          if (pos >= end_) {
            ok = false;
            break;
          }
          const character c = at(pos);
          ok = in_set(p_.sets[static_cast<size_t>(in.a)], c.code, pos);
          pos += c.len;
          break;
        }
        case VK_RE_START: ok = pos == 0 || (in.a != 0 && s_[pos - 1] == '\n'); break;
        case VK_RE_END:
          // With in.a zero, the end also matches just before a final newline: in "ab\n" both 2 and
          // 3 pass. With in.a set, it matches before any newline.
          ok = pos == end_ || (s_[pos] == '\n' && (in.a != 0 || pos + 1 == end_));
          break;
        case VK_RE_TEXT_START: ok = pos == 0; break;
        case VK_RE_TEXT_END: ok = pos == end_; break;
        case VK_RE_WORD_EDGE: {
          const bool before = pos > 0 && is_word(back(pos), pos);
          const bool after = pos < end_ && is_word(at(pos).code, pos);
          // An edge lies where exactly one side is a word character; a nonzero in.a inverts the
          // test. In "ab " offset 2 is an edge, as 'b' is a word character and the space is not.
          ok = (before != after) != (in.a != 0);
          break;
        }
        case VK_RE_SPLIT:
          // The branch at in.a runs first; in.b is kept with the present position for when it
          // fails, so the order of the two sets which match is preferred.
          push(CHOICE, in.b, pos);
          pc = in.a;
          continue;
        case VK_RE_JUMP: pc = in.a; continue;
        case VK_RE_SAVE:
          // The old value must be pushed before the store, or backtracking could not bring back
          // the group's earlier offset.
          push(UNDO_SLOT, in.a, slots_[static_cast<size_t>(in.a)]);
          slots_[static_cast<size_t>(in.a)] = pos;
          // The group that closed last is the match's lastindex.
          if ((in.a & 1) != 0 && in.a > 1) {
            // Odd slots are group ends, so slot 5 records group 2. Slot 1 ends the whole match and
            // is left out by the test above.
            push(UNDO_SLOT, last_, slots_[static_cast<size_t>(last_)]);
            slots_[static_cast<size_t>(last_)] = in.a / 2;
          }
          break;
        case VK_RE_BACKREF: ok = backref(in.a, in.b != 0, pos); break;
        case VK_RE_MARK:
          push(UNDO_REGISTER, in.a, registers_[static_cast<size_t>(in.a)]);
          registers_[static_cast<size_t>(in.a)] = pos;
          break;
        case VK_RE_PROGRESS:
          // An iteration that matched nothing ends the loop.
          if (registers_[static_cast<size_t>(in.a)] == pos) {
            pc = in.b;
            continue;
          }
          break;
        // The barrier opens a stretch that CUT or LOOK_END closes through cut(). CUT keeps the
        // position reached, while LOOK_END returns to the barrier's position, so a lookahead
        // consumes nothing.
        case VK_RE_ENTER: push(BARRIER, 0, pos); break;
        case VK_RE_CUT: cut(); break;
        case VK_RE_LOOK_END: pos = cut(); break;
        case VK_RE_BEHIND: {
          const int64_t from = back_by(pos, in.a);
          if (from < 0) {
            ok = false;
            break;
          }
          // The barrier holds the position before the step back, which LOOK_END then restores.
          push(BARRIER, 0, pos);
          pos = from;
          break;
        }
        case VK_RE_NOT: {
          // A negative in.b means looking ahead from pos; otherwise the body starts in.b
          // characters back. If the text has too few characters before pos, the body cannot match,
          // so the negative test succeeds at once and goes to in.a.
          const int64_t from = in.b < 0 ? pos : back_by(pos, in.b);
          if (from < 0) {
            pc = in.a;
            continue;
          }
          // If the body fails, backtrack() reaches this entry and goes on at in.a from the
          // original position: the failure is the success of the negative test.
          push(NOT_CHOICE, in.a, pos);
          pos = from;
          break;
        }
        case VK_RE_NOT_END:
          // The body matched, so the negative test fails. Everything down to its NOT_CHOICE is
          // popped, undoing the body's stores, so that the backtrack below resumes at something
          // older and not at in.a.
          for (;;) {
            const entry e = stack_.back();
            stack_.pop_back();
            undo(e);
            if (e.kind == NOT_CHOICE) break;
          }
          ok = false;
          break;
        case VK_RE_IF_GROUP:
          if (slots_[static_cast<size_t>(2 * in.a + 1)] < 0) {
            pc = in.b;
            continue;
          }
          break;
        case VK_RE_MATCH:
          // A refused end is an ordinary failure, so other alternatives still get their turn: a|ab
          // in full mode on "ab" first ends at 1, then backtracks and ends at 2.
          ok = (!full || pos == end_) && !(not_empty && pos == start);
          if (ok) return true;
          break;
      }
      if (ok) {
        pc++;
        continue;
      }
      if (!backtrack(pc, pos)) return false;
    }
  }

  // Whether the program's first test refuses the character at pos, so no
  // attempt there can match: a search skips such places cheaply.
  bool refused_at(int64_t pos) const {
    // Looks at the second instruction, so the program needs at least two, and the first must
    // neither move the position nor jump.
    const vk_re_insn& first = p_.code[1];
    if (first.op != VK_RE_CHAR && first.op != VK_RE_SET) return false;
    if (pos >= end_) return true;
    const character c = at(pos);
    if (first.op == VK_RE_CHAR) return c.code != first.a && !(first.b != 0 && same_folded(first.a, c.code));
    return !in_set(p_.sets[static_cast<size_t>(first.a)], c.code, pos);
  }

  const std::vector<int64_t>& slots() const { return slots_; }
  // Needs pos < end_. A byte that does not decode becomes a one-byte character with a code above
  // LONE_BYTE, so each such byte equals only itself and scanning always advances.
  character at(int64_t pos) const {
    const auto b = static_cast<unsigned char>(s_[pos]);
    if (b < 0x80) return {b, 1};
    const vk_utf8_char c = vk_utf8_next(s_ + pos, end_ - pos);
    if (c.fault != VK_UTF8_OK) return {LONE_BYTE + b, 1};
    return {c.code, c.len};
  }

 private:
  void push(entry_kind k, int32_t a, int64_t b) { stack_.push_back({k, a, b}); }

  void undo(const entry& e) {
    if (e.kind == UNDO_SLOT) slots_[static_cast<size_t>(e.a)] = e.b;
    if (e.kind == UNDO_REGISTER) registers_[static_cast<size_t>(e.a)] = e.b;
  }

  // Returns false once the stack is empty, which means that no alternative is left for this
  // attempt.
  bool backtrack(int32_t& pc, int64_t& pos) {
    while (!stack_.empty()) {
      const entry e = stack_.back();
      stack_.pop_back();
      if (e.kind == CHOICE || e.kind == NOT_CHOICE) {
        pc = e.a;
        pos = e.b;
        return true;
      }
      undo(e);
    }
    return false;
  }

  // Drops the choices made since the newest barrier, keeping what would
  // undo the groups' stores; gives the barrier's position.
  int64_t cut() {
    // There is no check for an empty stack: a barrier pushed in this attempt must still be there.
    size_t k = stack_.size();
    while (stack_[--k].kind != BARRIER) {
    }
    const int64_t pos = stack_[k].b;
    size_t w = k;
    for (size_t i = k + 1; i < stack_.size(); i++) {
      // Survivors slide down over the barrier itself: CHOICE, BARRIER, UNDO_SLOT, CHOICE,
      // UNDO_REGISTER becomes CHOICE, UNDO_SLOT, UNDO_REGISTER. Without the undo entries, a later
      // failure would leave the groups' offsets set.
      if (stack_[i].kind == UNDO_SLOT || stack_[i].kind == UNDO_REGISTER) stack_[w++] = stack_[i];
    }
    stack_.resize(w);
    return pos;
  }

  // The character that ends at pos > 0.
  int32_t back(int64_t pos) const {
    // Steps back over continuation bytes to a possible lead byte, and accepts it only if its
    // character ends exactly at pos. In "ab" at 2 the candidate 'a' is one byte long, not two, so
    // the last byte is read alone.
    for (int64_t len = 2; len <= 4 && pos - len >= 0; len++) {
      const auto b = static_cast<unsigned char>(s_[pos - len]);
      if ((b & 0xc0) != 0x80) {
        const character c = at(pos - len);
        if (c.len == len) return c.code;
        break;
      }
    }
    return at(pos - 1).code;
  }

  // Steps back n characters, not bytes, and gives -1 if the text starts sooner. From offset 3 in
  // "aé", two characters lead to 1 and then 0.
  int64_t back_by(int64_t pos, int32_t n) const {
    for (int32_t i = 0; i < n; i++) {
      if (pos <= 0) return -1;
      int64_t step = 1;
      for (int64_t len = 2; len <= 4 && pos - len >= 0; len++) {
        const auto b = static_cast<unsigned char>(s_[pos - len]);
        if ((b & 0xc0) != 0x80) {
          if (at(pos - len).len == len) step = len;
          break;
        }
      }
      pos -= step;
    }
    return pos;
  }

  [[noreturn]] void needs_unicode(const char* what, int64_t pos) const {
    vk_raise_text(vm_, vk_format(vm_, NEEDS_UNICODE, who_, what, static_cast<long>(pos)));
  }

  // A character outside ASCII has a class only with Unicode's tables,
  // except a lone byte, which is no character and in no class.
  bool outside_ascii(int32_t c, const char* what, int64_t pos) const {
    if (c < 0x80) return false;
    if (!ascii_ && c < LONE_BYTE) needs_unicode(what, pos);
    return true;
  }

  bool is_word(int32_t c, int64_t pos) const {
    return !outside_ascii(c, "\\b", pos) && ascii_word(c);
  }

  bool same_folded(int32_t pattern, int32_t c) const {
    // Callers compare the codes for equality first, so a character outside ASCII only gets here to
    // be tried as a twin: the Kelvin sign matches 'k' or 'K', unless re.ASCII is set.
    if (c < 0x80) return lower(pattern) == lower(c);
    return !ascii_ && ascii_twin(c) == lower(pattern);
  }

  bool in_ranges(const vk_re_set& set, int32_t c) const {
    for (int32_t i = 0; i < set.count; i++) {
      const size_t r = static_cast<size_t>(set.first + 2 * i);
      if (c >= p_.ranges[r] && c <= p_.ranges[r + 1]) return true;
    }
    return false;
  }

  bool in_set(const vk_re_set& set, int32_t c, int64_t pos) const {
    // Ranges come before classes so that a character they already hold never raises the error
    // about Unicode's tables.
    bool in = in_ranges(set, c);
    if (!in && set.fold) {
      const int32_t twin = c < 0x80 ? c : (ascii_ ? -1 : ascii_twin(c));
      // Only letters have two cases to try. Without this test '@' (0x40) would also be looked up
      // as '`' (0x60).
      if (twin >= 0 && ((twin | 0x20) >= 'a' && (twin | 0x20) <= 'z')) {
        in = in_ranges(set, twin | 0x20) || in_ranges(set, twin & ~0x20);
      }
    }
    if (!in && set.classes != 0) {
      if (outside_ascii(c, "a class (\\d, \\s, \\w)", pos)) {
        // Outside ASCII (with re.ASCII, or a lone byte): only the negated
        // classes hold it.
        in = (set.classes & (VK_RE_NOT_DIGIT | VK_RE_NOT_SPACE | VK_RE_NOT_WORD)) != 0;
      } else {
        const uint32_t k = set.classes;
        in = ((k & VK_RE_DIGIT) && ascii_digit(c)) || ((k & VK_RE_NOT_DIGIT) && !ascii_digit(c)) ||
             ((k & VK_RE_SPACE) && ascii_space(c)) || ((k & VK_RE_NOT_SPACE) && !ascii_space(c)) ||
             ((k & VK_RE_WORD) && ascii_word(c)) || ((k & VK_RE_NOT_WORD) && !ascii_word(c));
      }
    }
    return in != set.negated;
  }

  // Fails for a group that has not been set, and moves pos only when the whole text of the group
  // has matched.
  bool backref(int32_t group, bool fold, int64_t& pos) const {
    const int64_t a = slots_[static_cast<size_t>(2 * group)];
    const int64_t b = slots_[static_cast<size_t>(2 * group + 1)];
    if (a < 0 || b < 0) return false;
    int64_t q = pos;
    for (int64_t i = a; i < b;) {
      if (q >= end_) return false;
      const character x = at(i);
      const character y = at(q);
      if (x.code != y.code && !(fold && x.code < 0x80 && same_folded(x.code, y.code))) return false;
      // Each side advances by its own length, as folding can pair the one-byte 'k' with the
      // three-byte Kelvin sign.
      i += x.len;
      q += y.len;
    }
    pos = q;
    return true;
  }

  vk_vm* vm_;
  const char* who_;
  // Must stay declared above last_, whose initializer reads p_.groups.
  const vk_re_program& p_;
  const char* s_;
  int64_t end_;
  vk_re_vector<entry> stack_;
  // The groups' offsets, then the number of the group that closed last.
  int32_t last_ = 2 * (p_.groups + 1);
  // With two groups, slots 0 to 5 hold offset pairs, the whole match first, and slot 6 holds the
  // last closed group, or -1 if none closed.
  std::vector<int64_t> slots_;
  std::vector<int64_t> registers_;
  bool ascii_;
  int32_t count_ = 0;
};

}  // namespace

// Writes slots only when it returns true. Anchors other than search try start alone.
bool vk_re_run(vk_vm* vm, const char* who, const vk_re_program& p, const char* s, int64_t end,
               int64_t start, vk_re_anchor anchor, bool not_empty, std::vector<int64_t>& slots) {
  machine m(vm, who, p, s, end);
  const bool full = anchor == vk_re_anchor::full;
  if (anchor != vk_re_anchor::search) {
    if (!m.attempt(start, full, not_empty)) return false;
    slots = m.slots();
    return true;
  }
  // A pattern that starts with a byte of ASCII can only match where that
  // byte is.
  const vk_re_insn& first = p.code[1];
  // memchr looks for a single byte, so the character must be ASCII and unfolded; with folding,
  // another character could match too.
  const bool literal = first.op == VK_RE_CHAR && first.b == 0 && first.a < 0x80;
  vk_work_meter work(vm);
  // Includes end itself, where an empty match is still possible.
  for (int64_t at = start; at <= end;) {
    work.bytes(1);
    if (literal) {
      const void* hit = at < end ? std::memchr(s + at, first.a, static_cast<size_t>(end - at)) : nullptr;
      // Charges for the bytes memchr passed over, up to the hit or to the end.
      vk_charge_bytes(vm, (hit ? static_cast<const char*>(hit) - s : end) - at);
      if (!hit) return false;
      at = static_cast<const char*>(hit) - s;
    }
    // not_empty bars an empty match only at start; one further on is accepted.
    if (!m.refused_at(at) && m.attempt(at, false, not_empty && at == start)) {
      slots = m.slots();
      return true;
    }
    if (at == end) break;
    // Moves by a whole character, so that no attempt begins inside a multi-byte one.
    at += m.at(at).len;
  }
  return false;
}
