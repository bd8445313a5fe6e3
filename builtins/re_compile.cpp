// Module re: Python's pattern syntax parsed into a tree, and the tree
// compiled into the backtracking machine's program.
#include <algorithm>
#include <string>
#include <vector>

#include "builtins/re_program.h"
#include "builtins/utf8.h"
#include "runtime/limits.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

// Turns a decoded pattern into a tree of nodes and then into a flat list of instructions. The
// parser is a recursive descent over code points, in which alternation() calls sequence(),
// sequence() calls atom() and quantified(), and a bracket leads back to alternation(). Along the
// way it records group numbers, names, ranges and sets straight in the program being built. The
// emitter then walks the finished tree and appends code, filling in jump targets once they are
// known. Parsing has to finish first, since the emitter works from the tree and the set indices it
// holds.
constexpr const char* PATTERN_ERROR = "(%s) re.error: %s at position %ld";
constexpr const char* LOOKBEHIND_WIDTH = "(%s) re.error: look-behind requires fixed-width pattern";
constexpr const char* FLAG_ERROR = "(%s) ValueError: %s";
constexpr const char* TOO_LARGE =
    "(%s) OverflowError: the pattern is too large (over %ld instructions once its repeats are "
    "written out)";
constexpr const char* NESTED_TOO_DEEP = "(%s) RecursionError: maximum recursion depth exceeded";
constexpr const char* NON_ASCII_FOLD =
    "(%s) ValueError: IGNORECASE of the non-ASCII character at position %ld needs Unicode's case "
    "tables, which velkor lacks; add re.ASCII to match it exactly";

// A program this long at most, the repeats written out: (a{1000}){1000}
// would be a million instructions.
constexpr int64_t MAX_INSTRUCTIONS = int64_t{1} << 18;
// Compared in alternation() with a depth that close() raises by one per bracket, starting from 0.
// Plain groups nested 200 deep therefore parse, and the 201st raises.
constexpr int32_t MAX_NESTING = 200;
// Stands for "no upper bound" in a repeat's b. It is below every real count, so code comparing
// bounds has to test for it first, as braces() does before hi < lo.
constexpr int32_t INFINITE = -1;

enum class kind {
  empty, character, any, set, start, end, text_start, text_end, word_edge, concat, alternation,
  group, repeat, backref, lookahead, lookbehind, atomic, conditional,
};
enum class greed { greedy, lazy, possessive };

// One node of the syntax tree, whose fields change meaning with k. For a character, a is the code
// point; for a group, backref or conditional, the group number; for a lookbehind, its width; for a
// repeat, a and b are the least and most passes. For a set, b decides how a is read: 0 makes it an
// index into the program's sets, -1 makes it class bits that have no set yet.
struct node {
  explicit node(kind what) : k(what) {}
  kind k;
  int32_t a = 0;
  int32_t b = 0;
  // For a set this means ASCII; its folding and negation are kept in the vk_re_set instead.
  bool flag = false;  // folded, negated, dot-all or multi-line, as k has it
  greed g = greed::greedy;
  std::vector<node> kids;
};

// Setting bit 0x20 maps A-Z onto a-z, so one range test covers both cases. '@' becomes '`' and '['
// becomes '{', both just outside the range, and code points from 0x80 up keep their high bits and
// fail.
bool is_ascii_letter(int32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

class parser {
 public:
  parser(vk_vm* vm, const char* who, const vk_obj& pattern, int32_t flags, vk_re_program& out)
      : vm_(vm), who_(who), out_(out), flags_(flags) {
    const char* p = pattern.text();
    const int64_t n = pattern.len();
    for (int64_t i = 0; i < n;) {
      // Decoding up front means at_ and the positions in pattern errors count characters, not
      // bytes. A decoding fault is the exception: it is raised with the byte offset i.
      const vk_utf8_char c = vk_utf8_next(p + i, n - i);
      if (c.fault != VK_UTF8_OK) vk_utf8_raise(vm, who, c, i);
      chars_.push_back(c.code);
      i += c.len;
    }
    vk_charge_bytes(vm, n);
  }

  // Leading flags are read first because alternation() takes flags_ by value, so a flag found
  // later would not reach nodes already built.
  node parse() {
    leading_flags();
    node tree = alternation(flags_, 0);
    // The top-level alternation stops at the end of the pattern or at a ')' that no group claimed,
    // so leftover text means a stray bracket, as in "a)b".
    if (at_ < chars_.size()) fail("unbalanced parenthesis", at_);
    check_flags(flags_);
    // A str pattern is Unicode unless it is ASCII, as Python reports it.
    if ((flags_ & VK_RE_ASCII) == 0) flags_ |= VK_RE_UNICODE;
    out_.flags = flags_;
    return tree;
  }

 private:
  [[noreturn]] void fail(const char* what, size_t pos) {
    vk_raise_text(vm_, vk_format(vm_, PATTERN_ERROR, who_, what, static_cast<long>(pos)));
  }
  [[noreturn]] void fail(const std::string& what, size_t pos) { fail(what.c_str(), pos); }

  void check_flags(int32_t flags) {
    if ((flags & VK_RE_LOCALE) != 0) {
      vk_raise_text(vm_, vk_format(vm_, FLAG_ERROR, who_, "cannot use LOCALE flag with a str pattern"));
    }
    if ((flags & VK_RE_ASCII) != 0 && (flags & VK_RE_UNICODE) != 0) {
      vk_raise_text(vm_, vk_format(vm_, FLAG_ERROR, who_, "ASCII and UNICODE flags are incompatible"));
    }
  }

  bool more() const { return at_ < chars_.size(); }
  // Past the end this gives -1, which equals no character. Callers can thus compare or look two
  // ahead without testing the length first.
  int32_t peek(size_t ahead = 0) const {
    return at_ + ahead < chars_.size() ? chars_[at_ + ahead] : -1;
  }
  bool take(int32_t c) {
    if (peek() != c) return false;
    at_++;
    return true;
  }

  // 0 means "not a flag letter", and peek()'s -1 gives 0 too, so the loops that gather flags in
  // group() stop at the end of the pattern without a separate test.
  static int32_t flag_of(int32_t c) {
    switch (c) {
      case 'i': return VK_RE_IGNORECASE;
      case 'L': return VK_RE_LOCALE;
      case 'm': return VK_RE_MULTILINE;
      case 's': return VK_RE_DOTALL;
      case 'u': return VK_RE_UNICODE;
      case 'x': return VK_RE_VERBOSE;
      case 'a': return VK_RE_ASCII;
      default: return 0;
    }
  }

  // Global inline flags, (?aiLmsux), may only open the pattern.
  void leading_flags() {
    for (;;) {
      size_t k = at_;
      if (!(peek() == '(' && peek(1) == '?' && flag_of(peek(2)) != 0)) return;
      k += 2;
      int32_t f = 0;
      while (k < chars_.size() && flag_of(chars_[k]) != 0) f |= flag_of(chars_[k++]);
      // at_ has not moved yet, so a scoped group such as (?i:a) is left whole for group() to
      // parse. Once a ')' is found the flags are kept and the loop tries again, so "(?i)(?m)a"
      // sets both.
      if (k >= chars_.size() || chars_[k] != ')') return;
      flags_ |= f;
      at_ = k + 1;
    }
  }

  // In verbose mode, blanks and comments between items.
  void skip_verbose(int32_t flags) {
    if ((flags & VK_RE_VERBOSE) == 0) return;
    for (;;) {
      // Runs between items and before a quantifier, but not inside set() or escape(). A blank in [
      // ] or after a backslash therefore stays a character even in verbose mode.
      const int32_t c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        at_++;
      } else if (c == '#') {
        while (more() && peek() != '\n') at_++;
      } else {
        return;
      }
    }
  }

  // Parses branches split by '|' and stops before a ')' or at the end, leaving the ')' to the
  // caller. A single branch is returned bare, so no SPLIT or JUMP is written for it.
  node alternation(int32_t flags, int32_t depth) {
    if (depth > MAX_NESTING) vk_raise_text(vm_, vk_format(vm_, NESTED_TOO_DEEP, who_));
    node alt{kind::alternation};
    alt.kids.push_back(sequence(flags, depth));
    while (take('|')) alt.kids.push_back(sequence(flags, depth));
    if (alt.kids.size() == 1) return std::move(alt.kids[0]);
    return alt;
  }

  // Gathers items up to a '|', a ')' or the end. With no items it returns a concat without kids,
  // which emits nothing and is how an empty branch, as in "a|", is represented. A single item is
  // returned without its wrapper.
  node sequence(int32_t flags, int32_t depth) {
    node seq{kind::concat};
    for (;;) {
      skip_verbose(flags);
      if (!more() || peek() == '|' || peek() == ')') break;
      // atom() reads a character without testing for the end; the break above is what guarantees
      // there is one.
      node item = atom(flags, depth);
      skip_verbose(flags);
      item = quantified(std::move(item), flags);
      seq.kids.push_back(std::move(item));
    }
    if (seq.kids.size() == 1) return std::move(seq.kids[0]);
    return seq;
  }

  // A count of a repeat: digits, or none.
  bool count(int64_t& v) {
    if (!(peek() >= '0' && peek() <= '9')) return false;
    v = 0;
    while (peek() >= '0' && peek() <= '9') {
      // Saturating at INT32_MAX on each digit keeps v * 10 within int64_t however long the run of
      // digits is, and lets the result fit a node's int32_t.
      v = std::min<int64_t>(v * 10 + (chars_[at_++] - '0'), INT32_MAX);
    }
    return true;
  }

  // {m}, {m,}, {,n}, {m,n}; a brace that begins none of them is itself.
  bool braces(int64_t& lo, int64_t& hi) {
    const size_t start = at_;
    at_++;
    lo = 0;
    hi = INFINITE;
    const bool has_lo = count(lo);
    if (take(',')) {
      int64_t h;
      if (count(h)) hi = h;
    } else if (has_lo) {
      hi = lo;
    } else {
      at_ = start;
      return false;
    }
    if (!take('}')) {
      at_ = start;
      return false;
    }
    if (hi != INFINITE && hi < lo) fail("min repeat greater than max repeat", start + 1);
    if (lo > 0xffffffffLL / 2 || hi > 0xffffffffLL / 2) fail("the repetition number is too large", start + 1);
    return true;
  }

  node quantified(node item, int32_t flags) {
    // The second turn of the loop exists to reject a stacked quantifier: "a**" finds another '*'
    // with first already false. A '?' or '+' directly after the quantifier is taken below as its
    // mode, so "a*?" and "a*+" do not get that far.
    for (bool first = true;; first = false) {
      const size_t q = at_;
      int64_t lo;
      int64_t hi;
      const int32_t c = peek();
      if (c == '*') {
        lo = 0, hi = INFINITE, at_++;
      } else if (c == '+') {
        lo = 1, hi = INFINITE, at_++;
      } else if (c == '?') {
        lo = 0, hi = 1, at_++;
      } else if (c == '{' && braces(lo, hi)) {
      } else {
        return item;
      }
      if (!first) fail("multiple repeat", q);
      if (item.k == kind::empty || item.k == kind::start || item.k == kind::end ||
          item.k == kind::text_start || item.k == kind::text_end || item.k == kind::word_edge) {
        fail("nothing to repeat", q);
      }
      node r{kind::repeat};
      r.a = static_cast<int32_t>(lo);
      r.b = static_cast<int32_t>(hi);
      if (take('?')) {
        r.g = greed::lazy;
      } else if (take('+')) {
        r.g = greed::possessive;
      }
      r.kids.push_back(std::move(item));
      item = std::move(r);
      // Comes after the test for '?' and '+', so in verbose mode "a* ?" is not a lazy repeat: the
      // blank is skipped and the '?' raises "multiple repeat".
      skip_verbose(flags);
    }
  }

  node character(int32_t c, int32_t flags, size_t pos) {
    node n{kind::character};
    n.a = c;
    n.flag = (flags & VK_RE_IGNORECASE) != 0;
    // Folding of ASCII letters needs no tables, so this refuses just code points from 0x80 up.
    // Under ASCII they pass with the fold flag still set.
    if (n.flag && c >= 0x80 && (flags & VK_RE_ASCII) == 0) {
      vk_raise_text(vm_, vk_format(vm_, NON_ASCII_FOLD, who_, static_cast<long>(pos)));
    }
    return n;
  }

  node atom(int32_t flags, int32_t depth) {
    const size_t pos = at_;
    const int32_t c = chars_[at_++];
    switch (c) {
      case '.': {
        node n{kind::any};
        n.flag = (flags & VK_RE_DOTALL) != 0;
        return n;
      }
      case '^': {
        node n{kind::start};
        n.flag = (flags & VK_RE_MULTILINE) != 0;
        return n;
      }
      case '$': {
        node n{kind::end};
        n.flag = (flags & VK_RE_MULTILINE) != 0;
        return n;
      }
      case '[': return set(flags, pos);
      case '(': return group(flags, depth, pos);
      case '\\': return escape(flags, pos);
      case '*':
      case '+':
      case '?': fail("nothing to repeat", pos);
      case '{': {
        // braces() expects at_ on the '{' itself, hence the step back. When it reads a valid
        // repeat there is no item before it to repeat; otherwise the brace is a plain character
        // and at_ moves just past it.
        at_ = pos;
        int64_t lo;
        int64_t hi;
        if (braces(lo, hi)) fail("nothing to repeat", pos);
        at_ = pos + 1;
        return character(c, flags, pos);
      }
      default: return character(c, flags, pos);
    }
  }

  // The value of up to `most` digits of the base; -1 when none.
  int64_t digits(int base, int most) {
    int64_t v = 0;
    int got = 0;
    while (got < most && more()) {
      const int32_t c = peek();
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        d = (c | 0x20) - 'a' + 10;
      } else {
        break;
      }
      if (d >= base) break;
      v = v * base + d;
      at_++;
      got++;
    }
    return got == 0 ? -1 : v;
  }

  // The character of an escape that stands for one: \n, \x41, \u00e9, \101.
  // False for the others.
  bool char_escape(int32_t c, size_t pos, int32_t& out) {
    switch (c) {
      case 'a': out = 7; return true;
      case 'f': out = 12; return true;
      case 'n': out = 10; return true;
      case 'r': out = 13; return true;
      case 't': out = 9; return true;
      case 'v': out = 11; return true;
      case '\\': out = '\\'; return true;
      case 'x':
      case 'u':
      case 'U': {
        const int width = c == 'x' ? 2 : c == 'u' ? 4 : 8;
        const size_t from = at_;
        const int64_t v = digits(16, width);
        if (v < 0 || static_cast<int>(at_ - from) != width) {
          at_ = from;
          fail(std::string("incomplete escape \\") + static_cast<char>(c), pos);
        }
        if (v > 0x10ffff) fail("bad escape \\U", pos);
        out = static_cast<int32_t>(v);
        return true;
      }
      default: return false;
    }
  }

  static node category(uint32_t classes) {
    node n{kind::set};
    n.a = static_cast<int32_t>(classes);
    // Marks a as class bits rather than a set index; node_code() tests for a negative b and calls
    // class_set().
    n.b = -1;  // made into a set of the program when it is compiled
    return n;
  }

  // pos is the backslash's position and at_ is already past it. The order of the tests matters:
  // classes and edges come first, then one-character escapes, then octal and group numbers, and
  // what is left is either a rejected ASCII letter or a character standing for itself, such as \.
  // or \*.
  node escape(int32_t flags, size_t pos) {
    if (!more()) fail("bad escape (end of pattern)", pos);
    const int32_t c = chars_[at_++];
    int32_t ch;
    switch (c) {
      case 'A': return node{kind::text_start};
      case 'Z': return node{kind::text_end};
      case 'b':
      case 'B': {
        node n{kind::word_edge};
        n.flag = c == 'B';
        return n;
      }
      case 'd': return categorised(VK_RE_DIGIT, flags);
      case 'D': return categorised(VK_RE_NOT_DIGIT, flags);
      case 's': return categorised(VK_RE_SPACE, flags);
      case 'S': return categorised(VK_RE_NOT_SPACE, flags);
      case 'w': return categorised(VK_RE_WORD, flags);
      case 'W': return categorised(VK_RE_NOT_WORD, flags);
      default: break;
    }
    if (char_escape(c, pos, ch)) return character(ch, flags, pos);
    if (c == '0') return character(static_cast<int32_t>(octal_rest(0, 2)), flags, pos);
    if (c >= '1' && c <= '9') {
      // Three octal digits are a character; else one or two digits name a group.
      if (c <= '7' && peek() >= '0' && peek() <= '7' && peek(1) >= '0' && peek(1) <= '7') {
        // \101 gives 1 * 64 + 0 * 8 + 1 = 65, the letter A. It has to be tried before the group
        // reading below, which would take \10 as group 10 and leave the 1 as a character.
        const int64_t v = (c - '0') * 64 + (peek() - '0') * 8 + (peek(1) - '0');
        at_ += 2;
        if (v > 0377) fail("octal escape value \\" + std::to_string(v) + " outside of range 0-0o377", pos);
        return character(static_cast<int32_t>(v), flags, pos);
      }
      int32_t g = c - '0';
      // Takes at most one more digit, so \12 is group 12 and \123 does not get here, being octal.
      if (peek() >= '0' && peek() <= '9') g = g * 10 + (chars_[at_++] - '0');
      return backref(g, flags, pos);
    }
    if (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) {
      fail(std::string("bad escape \\") + static_cast<char>(c), pos);
    }
    if (c < 0x80 && c >= '0' && c <= '9') fail(std::string("bad escape \\") + static_cast<char>(c), pos);
    return character(c, flags, pos);
  }

  // \0 and up to `more_digits` octal digits after the first.
  int64_t octal_rest(int64_t v, int more_digits) {
    for (int i = 0; i < more_digits && peek() >= '0' && peek() <= '7'; i++) {
      v = v * 8 + (chars_[at_++] - '0');
    }
    return v;
  }

  node categorised(uint32_t classes, int32_t flags) {
    node n = category(classes);
    n.flag = (flags & VK_RE_ASCII) != 0;
    return n;
  }

  // out_.groups counts the brackets opened so far, so a group must begin to the left of its
  // reference. The open_ test also rejects a reference from inside the group itself, as in (a\1),
  // whose end is not yet known.
  node backref(int32_t g, int32_t flags, size_t pos) {
    if (g > out_.groups) fail("invalid group reference " + std::to_string(g), pos + 1);
    if (std::find(open_.begin(), open_.end(), g) != open_.end()) fail("cannot refer to an open group", pos);
    node n{kind::backref};
    n.a = g;
    n.flag = (flags & VK_RE_IGNORECASE) != 0;
    return n;
  }

  // [...]: ranges and classes, or their complement.
  node set(int32_t flags, size_t pos) {
    vk_re_set s{};
    s.negated = take('^');
    s.fold = (flags & VK_RE_IGNORECASE) != 0;
    const bool ascii = (flags & VK_RE_ASCII) != 0;
    s.first = static_cast<int32_t>(out_.ranges.size());
    bool first = true;
    for (;;) {
      if (!more()) fail("unterminated character set", pos);
      const size_t item = at_;
      int32_t c = chars_[at_++];
      // A ']' in first place is a member, so "[]a]" holds ']' and 'a'. The '^' was taken before
      // the loop, so the same holds in "[^]a]".
      if (c == ']' && !first) break;
      first = false;
      int32_t lo;
      if (c == '\\') {
        if (!more()) fail("unterminated character set", pos);
        const int32_t e = chars_[at_++];
        uint32_t cls = 0;
        switch (e) {
          case 'd': cls = VK_RE_DIGIT; break;
          case 'D': cls = VK_RE_NOT_DIGIT; break;
          case 's': cls = VK_RE_SPACE; break;
          case 'S': cls = VK_RE_NOT_SPACE; break;
          case 'w': cls = VK_RE_WORD; break;
          case 'W': cls = VK_RE_NOT_WORD; break;
          default: break;
        }
        if (cls != 0) {
          s.classes |= cls;
          // A class adds bits to the set and no range, so it skips the range handling below.
          continue;
        }
        if (e == 'b') {
          // Within a set \b is the backspace character; outside one, escape() makes it a word
          // edge.
          lo = 8;
        } else if (e == '0') {
          lo = static_cast<int32_t>(octal_rest(0, 2));
        } else if (e >= '1' && e <= '7') {
          lo = static_cast<int32_t>(octal_rest(e - '0', 2));
          if (lo > 0377) fail("octal escape value outside of range 0-0o377", item);
        } else if (!char_escape(e, item, lo)) {
          if (e < 0x80 && (is_ascii_letter(e) || (e >= '0' && e <= '9'))) {
            fail(std::string("bad escape \\") + static_cast<char>(e), item);
          }
          lo = e;
        }
      } else {
        lo = c;
      }
      int32_t hi = lo;
      // A '-' makes a range just when something other than ']' follows it. In "[a-]" the '-' is
      // left for the next turn and becomes a member.
      if (peek() == '-' && peek(1) != ']' && peek(1) != -1) {
        at_++;
        const size_t hi_at = at_;
        const int32_t d = chars_[at_++];
        if (d == '\\') {
          if (!more()) fail("unterminated character set", pos);
          const int32_t e = chars_[at_++];
          if (e == 'b') {
            hi = 8;
          } else if (!char_escape(e, hi_at, hi)) {
            if (e < 0x80 && (is_ascii_letter(e) || (e >= '0' && e <= '9'))) {
              fail("bad character range " + text(item, at_), item);
            }
            hi = e;
          }
        } else {
          hi = d;
        }
        // Equal ends are allowed: a single character is stored as a range whose lo and hi are the
        // same.
        if (hi < lo) fail("bad character range " + text(item, at_), item);
      }
      if (s.fold && !ascii && (hi >= 0x80 || lo >= 0x80)) {
        vk_raise_text(vm_, vk_format(vm_, NON_ASCII_FOLD, who_, static_cast<long>(item)));
      }
      out_.ranges.push_back(lo);
      out_.ranges.push_back(hi);
    }
    // Two entries make one range, so [a-cx] stores a, c, x, x and has a count of 2.
    s.count = (static_cast<int32_t>(out_.ranges.size()) - s.first) / 2;
    node n{kind::set};
    n.a = static_cast<int32_t>(out_.sets.size());
    n.b = 0;
    n.flag = ascii;
    out_.sets.push_back(s);
    return n;
  }

  // The pattern's text from a to b, as an error quotes it.
  std::string text(size_t a, size_t b) const {
    std::string out;
    for (size_t i = a; i < b && i < chars_.size(); i++) vk_utf8_put(out, chars_[i]);
    return out;
  }

  // Reads up to the closing character, steps over it and returns the name as UTF-8. Bytes from
  // 0x80 up are accepted as they are; ASCII bytes must be letters, digits or '_', and the first
  // may not be a digit.
  std::string name_until(int32_t end) {
    const size_t start = at_;
    while (more() && peek() != end) at_++;
    if (!more()) fail(end == '>' ? "missing >, unterminated name" : "missing ), unterminated name", start);
    std::string name = text(start, at_);
    at_++;
    if (name.empty()) fail("missing group name", start);
    bool ok = !(name[0] >= '0' && name[0] <= '9');
    for (char ch : name) {
      const auto u = static_cast<unsigned char>(ch);
      ok = ok && (u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || is_ascii_letter(u));
    }
    if (!ok) fail("bad character in group name '" + name + "'", start);
    return name;
  }

  int32_t group_named(const std::string& name) const {
    for (const auto& [n, g] : out_.names) {
      if (n == name) return g;
    }
    return -1;
  }

  node capture(int32_t flags, int32_t depth, size_t pos, const std::string& name) {
    // The number is taken before the body is parsed, so groups are numbered by their opening
    // brackets: in ((a)b) the outer group is 1 and the inner 2. Number 0 is left for the whole
    // match.
    const int32_t index = ++out_.groups;
    if (!name.empty()) {
      const int32_t was = group_named(name);
      if (was >= 0) {
        // pos is the '(' and "(?P<" is four characters, so pos + 4 points at the name.
        fail("redefinition of group name '" + name + "' as group " + std::to_string(index) +
                 "; was group " + std::to_string(was),
             pos + 4);
      }
      out_.names.emplace_back(name, index);
    }
    // The index stays on this stack while the body is parsed, which is how backref() knows the
    // group is open. Nested groups push and pop in order, so the back is this group's own entry.
    open_.push_back(index);
    node g{kind::group};
    g.a = index;
    g.kids.push_back(close(flags, depth, pos));
    open_.pop_back();
    return g;
  }

  // The rest of a group up to its ')'.
  node close(int32_t flags, int32_t depth, size_t pos) {
    node body = alternation(flags, depth + 1);
    if (!take(')')) fail("missing ), unterminated subpattern", pos);
    return body;
  }

  node wrapped(kind k, node body) {
    node n{k};
    n.kids.push_back(std::move(body));
    return n;
  }

  // Called with the '(' consumed. The character after '?' picks the form; the flags given to the
  // body are a copy, so a scoped change ends with its group.
  node group(int32_t flags, int32_t depth, size_t pos) {
    if (!take('?')) return capture(flags, depth, pos, "");
    const int32_t c = peek();
    if (c == -1) fail("unexpected end of pattern", at_);
    at_++;
    switch (c) {
      case ':': return close(flags, depth, pos);
      case '>': return wrapped(kind::atomic, close(flags, depth, pos));
      case '#': {
        while (more() && peek() != ')') at_++;
        if (!take(')')) fail("missing ), unterminated comment", pos);
        // An empty node emits no code, yet it is still an item, and quantified() refuses to repeat
        // it.
        return node{kind::empty};
      }
      case '=':
      case '!': {
        node n = wrapped(kind::lookahead, close(flags, depth, pos));
        n.flag = c == '!';
        return n;
      }
      case 'P': {
        if (take('<')) return capture(flags, depth, pos, name_until('>'));
        if (take('=')) {
          const size_t at = at_;
          const std::string name = name_until(')');
          const int32_t g = group_named(name);
          if (g < 0) fail("unknown group name '" + name + "'", at);
          return backref(g, flags, at);
        }
        if (!more()) fail("unexpected end of pattern", at_);
        fail(std::string("unknown extension ?P") + static_cast<char>(peek()), pos + 1);
      }
      case '<': {
        const int32_t d = peek();
        if (d == '=' || d == '!') {
          at_++;
          node body = close(flags, depth, pos);
          int32_t lo;
          int32_t hi;
          // Must run before body is moved into the node. (?<=ab|cd) has width 2 both ways and
          // passes; (?<=a|bc) has 1 and 2 and raises. The common width is stored in n.a for the
          // emitter.
          width(body, lo, hi);
          if (lo != hi) vk_raise_text(vm_, vk_format(vm_, LOOKBEHIND_WIDTH, who_));
          node n = wrapped(kind::lookbehind, std::move(body));
          n.flag = d == '!';
          n.a = lo;
          return n;
        }
        fail("unknown extension ?<" + text(at_, at_ + 1), pos + 1);
      }
      case '(': {
        const size_t at = at_;
        const size_t end = std::find(chars_.begin() + static_cast<long>(at_), chars_.end(), ')') -
                           chars_.begin();
        if (end >= chars_.size()) fail("missing ), unterminated name", at);
        const std::string ref = text(at, end);
        at_ = end + 1;
        int32_t g = -1;
        if (!ref.empty() && std::all_of(ref.begin(), ref.end(), [](char d) { return d >= '0' && d <= '9'; })) {
          // Nine digits at most fit an int32_t, so stoi cannot overflow. A longer number becomes
          // INT32_MAX and is turned away by the comparison with out_.groups.
          g = ref.size() > 9 ? INT32_MAX : std::stoi(ref);
          if (g == 0) fail("bad group number", at);
          if (g > out_.groups) fail("invalid group reference " + std::to_string(g), at);
        } else {
          g = group_named(ref);
          if (g < 0) fail("unknown group name '" + ref + "'", at);
        }
        node n{kind::conditional};
        n.a = g;
        // sequence() rather than alternation(), because here '|' separates the two branches of the
        // condition: (?(1)a|b) is a when group 1 is the one tested for, else b. A missing second
        // branch stays an empty node, so the emitter can rely on two kids.
        node yes = sequence(flags, depth + 1);
        node no{kind::empty};
        if (take('|')) {
          no = sequence(flags, depth + 1);
          if (peek() == '|') fail("conditional backref with more than two branches", at_);
        }
        if (!take(')')) fail("missing ), unterminated subpattern", pos);
        n.kids.push_back(std::move(yes));
        n.kids.push_back(std::move(no));
        return n;
      }
      default: break;
    }
    // Scoped flags: (?aiLmsux-imsx:...).
    at_--;
    // The step back returns to the character after '?', which was none of the forms above, so that
    // the first flag letter is read again by the loop.
    int32_t on = 0;
    int32_t off = 0;
    while (flag_of(peek()) != 0) on |= flag_of(chars_[at_++]);
    if (take('-')) {
      while (flag_of(peek()) != 0) off |= flag_of(chars_[at_++]);
      if (off == 0) fail("missing flag", at_);
    }
    if (on == 0 && off == 0) {
      if (!more()) fail("unexpected end of pattern", at_);
      fail("unknown extension ?" + text(at_, at_ + 1), pos + 1);
    }
    if (take(')')) fail("global flags not at the start of the expression", pos);
    if (!take(':')) {
      if (!more()) fail("missing -, : or )", at_);
      fail("unknown flag", at_);
    }
    // Removal comes last, so a letter on both sides of the '-' ends up off.
    const int32_t inner = (flags | on) & ~off;
    check_flags(inner);
    return close(inner, depth, pos);
  }

  // The least and most characters n can match; -1 for no bound.
  void width(const node& n, int32_t& lo, int32_t& hi) const {
    switch (n.k) {
      case kind::character:
      case kind::any:
      case kind::set: lo = hi = 1; return;
      case kind::concat: {
        lo = hi = 0;
        for (const node& k : n.kids) {
          int32_t a;
          int32_t b;
          width(k, a, b);
          lo += a;
          hi = hi < 0 || b < 0 ? -1 : hi + b;
        }
        return;
      }
      case kind::alternation:
      case kind::conditional: {
        // Starts at the largest value so the first branch sets the minimum. A conditional without
        // a second branch has an empty one of width 0, so (?(1)a) spans 0 to 1.
        lo = INT32_MAX;
        hi = 0;
        for (const node& k : n.kids) {
          int32_t a;
          int32_t b;
          width(k, a, b);
          lo = std::min(lo, a);
          hi = hi < 0 || b < 0 ? -1 : std::max(hi, b);
        }
        return;
      }
      case kind::group:
      case kind::atomic: width(n.kids[0], lo, hi); return;
      case kind::repeat: {
        int32_t a;
        int32_t b;
        width(n.kids[0], a, b);
        // The product is formed in 64 bits and then capped, since a bounded repeat of a wide body
        // can exceed int32_t. For (?:ab){2,3} the bounds are 4 and 6.
        lo = static_cast<int32_t>(std::min<int64_t>(int64_t{a} * n.a, INT32_MAX));
        // A body of width 0 repeated without limit still has width 0, hence the inner test of b.
        hi = b < 0 || n.b < 0 ? (b == 0 ? 0 : -1) : static_cast<int32_t>(std::min<int64_t>(int64_t{b} * n.b, INT32_MAX));
        return;
      }
      case kind::backref: lo = 0, hi = -1; return;
      default: lo = hi = 0; return;
    }
  }

  vk_vm* vm_;
  const char* who_;
  vk_re_program& out_;
  int32_t flags_;
  std::vector<int32_t> chars_;
  size_t at_ = 0;
  std::vector<int32_t> open_;
};

class emitter {
 public:
  emitter(vk_vm* vm, const char* who, vk_re_program& out) : vm_(vm), who_(who), out_(out) {}

  // Wraps the tree in slots 0 and 1, the whole match's start and end, in the same layout that
  // gives group g slots 2g and 2g + 1.
  void program(const node& tree) {
    emit(VK_RE_SAVE, 0);
    node_code(tree);
    emit(VK_RE_SAVE, 1);
    emit(VK_RE_MATCH);
  }

 private:
  int32_t here() const { return static_cast<int32_t>(out_.code.size()); }
  // Returns the index of the new instruction so that callers can fill in its targets later. They
  // keep indices rather than references because a later push_back may move the vector. The limit
  // is tested before the push, so the program never exceeds 262144 instructions through here.
  int32_t emit(vk_re_op op, int32_t a = 0, int32_t b = 0) {
    if (out_.code.size() >= MAX_INSTRUCTIONS) {
      vk_raise_text(vm_, vk_format(vm_, TOO_LARGE, who_, static_cast<long>(MAX_INSTRUCTIONS)));
    }
    out_.code.push_back({op, a, b});
    // Writing out a repeat is work too.
    if ((out_.code.size() & 255) == 0) vk_charge(vm_, 1);
    return here() - 1;
  }

  // A set for a lone class (\d, \w): one of its own.
  int32_t class_set(uint32_t classes) {
    // The set has no ranges, just class bits, so its count is 0 and its start is merely the
    // current end. A repeat that writes the node out again adds another set: \d{3} makes three.
    out_.sets.push_back({false, false, classes, static_cast<int32_t>(out_.ranges.size()), 0});
    return static_cast<int32_t>(out_.sets.size()) - 1;
  }

  void node_code(const node& n) {
    switch (n.k) {
      case kind::empty: return;
      case kind::character: emit(VK_RE_CHAR, n.a, n.flag ? 1 : 0); return;
      case kind::any: emit(VK_RE_ANY, n.flag ? 1 : 0); return;
      case kind::set: emit(VK_RE_SET, n.b < 0 ? class_set(static_cast<uint32_t>(n.a)) : n.a, n.flag ? 1 : 0); return;
      case kind::start: emit(VK_RE_START, n.flag ? 1 : 0); return;
      case kind::end: emit(VK_RE_END, n.flag ? 1 : 0); return;
      case kind::text_start: emit(VK_RE_TEXT_START); return;
      case kind::text_end: emit(VK_RE_TEXT_END); return;
      case kind::word_edge: emit(VK_RE_WORD_EDGE, n.flag ? 1 : 0); return;
      case kind::backref: emit(VK_RE_BACKREF, n.a, n.flag ? 1 : 0); return;
      case kind::concat:
        for (const node& k : n.kids) node_code(k);
        return;
      case kind::alternation: {
        // SPLIT next, alternative after; each branch jumps to the end.
        std::vector<int32_t> jumps;
        for (size_t i = 0; i < n.kids.size(); i++) {
          int32_t split = -1;
          // here() is read before the push, so here() + 1 is the instruction after the SPLIT. For
          // "a|b" the program is 0 SAVE 0, 1 SPLIT 2 4, 2 CHAR a, 3 JUMP 5, 4 CHAR b, 5 SAVE 1, 6
          // MATCH. The last branch needs neither SPLIT nor JUMP, as it falls through to the end.
          if (i + 1 < n.kids.size()) split = emit(VK_RE_SPLIT, here() + 1, 0);
          node_code(n.kids[i]);
          if (i + 1 < n.kids.size()) {
            jumps.push_back(emit(VK_RE_JUMP));
            out_.code[static_cast<size_t>(split)].b = here();
          }
        }
        for (int32_t j : jumps) out_.code[static_cast<size_t>(j)].a = here();
        return;
      }
      case kind::group:
        // When a repeat writes the group out several times, the copies share these two slot
        // numbers.
        emit(VK_RE_SAVE, 2 * n.a);
        node_code(n.kids[0]);
        emit(VK_RE_SAVE, 2 * n.a + 1);
        return;
      case kind::atomic:
        emit(VK_RE_ENTER);
        node_code(n.kids[0]);
        emit(VK_RE_CUT);
        return;
      case kind::lookahead:
      case kind::lookbehind: {
        const bool behind = n.k == kind::lookbehind;
        if (n.flag) {
          // The second operand is the look-behind's width, or -1 for a lookahead; 0 would not do
          // as the mark, because an empty look-behind has width 0. The first operand is filled in
          // below with the index just past NOT_END.
          const int32_t at = emit(VK_RE_NOT, 0, behind ? n.a : -1);
          node_code(n.kids[0]);
          emit(VK_RE_NOT_END);
          out_.code[static_cast<size_t>(at)].a = here();
        } else {
          if (behind) {
            emit(VK_RE_BEHIND, n.a);
          } else {
            emit(VK_RE_ENTER);
          }
          node_code(n.kids[0]);
          emit(VK_RE_LOOK_END);
        }
        return;
      }
      case kind::conditional: {
        const int32_t test = emit(VK_RE_IF_GROUP, n.a);
        node_code(n.kids[0]);
        const int32_t jump = emit(VK_RE_JUMP);
        // Set after the JUMP is written, so the other branch begins past it and the first branch
        // does not run into the second.
        out_.code[static_cast<size_t>(test)].b = here();
        node_code(n.kids[1]);
        out_.code[static_cast<size_t>(jump)].a = here();
        return;
      }
      case kind::repeat: repeat(n); return;
    }
  }

  // Writes the required passes out in full, then either a loop or the optional passes. A
  // possessive repeat is the greedy code between the same ENTER and CUT that an atomic group gets.
  void repeat(const node& n) {
    const bool possessive = n.g == greed::possessive;
    const bool lazy = n.g == greed::lazy;
    if (possessive) emit(VK_RE_ENTER);
    for (int32_t i = 0; i < n.a; i++) node_code(n.kids[0]);
    if (n.b == INFINITE) {
      // loop: SPLIT body, exit; body: MARK r; x; PROGRESS r, exit; JUMP loop
      const int32_t r = out_.registers++;
      const int32_t loop = emit(VK_RE_SPLIT);
      const int32_t body = emit(VK_RE_MARK, r);
      node_code(n.kids[0]);
      const int32_t progress = emit(VK_RE_PROGRESS, r);
      emit(VK_RE_JUMP, loop);
      const int32_t exit = here();
      out_.code[static_cast<size_t>(progress)].b = exit;
      // The SPLIT's operands are in order of preference: greedy puts the body first, lazy the
      // exit. For a* at index 1 the loop is 1 SPLIT 2 6, 2 MARK, 3 CHAR a, 4 PROGRESS to 6, 5 JUMP
      // 1, and 6 is the exit.
      out_.code[static_cast<size_t>(loop)].a = lazy ? exit : body;
      out_.code[static_cast<size_t>(loop)].b = lazy ? body : exit;
    } else {
      // Nested optional passes: each SPLIT's way out is the end.
      std::vector<int32_t> splits;
      for (int32_t i = n.a; i < n.b; i++) {
        splits.push_back(emit(VK_RE_SPLIT));
        const int32_t body = here();
        vk_re_insn& s = out_.code.back();
        // -1 marks the way out until the end is known; no real index is negative. Both operands
        // are set before node_code() runs, because its pushes may move the vector and leave s
        // dangling.
        s.a = lazy ? -1 : body;
        s.b = lazy ? body : -1;
        node_code(n.kids[0]);
      }
      const int32_t exit = here();
      // For a{2,4}, counting from the repeat's start: 0 and 1 are the required a's, 2 SPLIT 3 6, 3
      // a, 4 SPLIT 5 6, 5 a, and both exits become 6. Giving up one optional pass thus skips the
      // later ones too.
      for (int32_t s : splits) {
        vk_re_insn& insn = out_.code[static_cast<size_t>(s)];
        if (insn.a < 0) insn.a = exit;
        if (insn.b < 0) insn.b = exit;
      }
    }
    if (possessive) emit(VK_RE_CUT);
  }

  vk_vm* vm_;
  const char* who_;
  vk_re_program& out_;
};

}  // namespace

void vk_re_compile(vk_vm* vm, const char* who, const vk_obj& pattern, int32_t flags,
                   vk_re_program& out) {
  // capture() counts up from here and backref() compares with it, so it must be 0 before parsing.
  // The names, ranges, sets, code and registers are added to as they stand, so out is expected to
  // come in without any.
  out.groups = 0;
  parser p(vm, who, pattern, flags, out);
  const node tree = p.parse();
  emitter e(vm, who, out);
  e.program(tree);
}
