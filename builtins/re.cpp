// Module re: Python's regular expressions over velkor's strings, with
// pattern objects (re.Pattern) and match objects (re.Match) as instances
// of the module's two classes, whose methods are native. The engine is
// velkor's own (re_compile.cpp, re_match.cpp).
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "builtins/re_program.h"
#include "builtins/repr.h"
#include "builtins/utf8.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

constexpr const char* FLAGS_WITH_PATTERN =
    "(%s) ValueError: cannot process flags argument with a compiled pattern";
constexpr const char* NOT_A_PATTERN = "(%s) TypeError: first argument must be string or compiled pattern";
constexpr const char* NOT_A_STRING = "(%s) TypeError: expected string or bytes-like object, got '%s'";
constexpr const char* NOT_PATTERN_SELF =
    "(%s) TypeError: descriptor for 're.Pattern' objects doesn't apply to a '%s' object";
constexpr const char* NOT_MATCH_SELF =
    "(%s) TypeError: descriptor for 're.Match' objects doesn't apply to a '%s' object";
constexpr const char* NO_SUCH_GROUP = "(%s) IndexError: no such group";
// This text holds no %s, so it goes to vk_raise_msg as it stands; the others here pass through
// vk_format first.
constexpr const char* GROUP_TUPLE =
    "TypeError: group() of several groups gives a tuple, which velkor has not "
    "yet: ask for one group at a time";
constexpr const char* FINDALL_TUPLES =
    "(%s) TypeError: findall() of a pattern with several groups gives tuples, which velkor has "
    "not yet: use finditer and group()";
// The position is formatted with %ld, so whatever is passed for it must be a long; parse_template
// casts its int64_t offsets for that reason.
constexpr const char* TEMPLATE_ERROR = "(%s) re.error: %s at position %ld";
constexpr const char* TEMPLATE_NAME = "(%s) IndexError: unknown group name '%s'";
constexpr const char* REPL_NOT_TEXT = "(%s) TypeError: expected str instance, %s found";

// The data value that holds a pattern's program.
constexpr int32_t RE_PROGRAM_SUBTYPE = 10;

// KEY_PROGRAM is set on pattern and match objects alike, KEY_SPANS on matches only.
// KEY_MATCH_CLASS sits on the Pattern class itself and leads make_match to the class of the
// objects it builds.
const vk_obj KEY_PROGRAM = vk_str_lit("__program__");
const vk_obj KEY_SPANS = vk_str_lit("__spans__");
const vk_obj KEY_MATCH_CLASS = vk_str_lit("__match__");

// Release hook of the data value made in make_pattern. The program was built by placement new in
// memory from vk_mem_alloc, so it is destroyed by hand and then given back with the size it was
// allocated with; a null pointer is left alone.
void release_program(vk_vm* vm, vk_obj v) {
  auto* p = static_cast<vk_re_program*>(v.data()->ptr);
  if (!p) return;
  p->~vk_re_program();
  vk_mem_free(vm, p, sizeof(vk_re_program));
}

// A program being compiled: freed unless a pattern object takes it.
struct program_draft {
  vk_vm* vm;
  vk_re_program* p;
  explicit program_draft(vk_vm* v) : vm(v) {
    p = new (vk_mem_alloc(v, sizeof(vk_re_program))) vk_re_program(v);
  }
  ~program_draft() {
    // make_pattern sets p to null once the data value owns the program, and then nothing is freed
    // here.
    if (p) {
      p->~vk_re_program();
      vk_mem_free(vm, p, sizeof(vk_re_program));
    }
  }
};

double number(vk_obj v) { return v.num(); }

// A pattern object: pattern, flags, groups and groupindex, as Python's.
vk_obj make_pattern(vk_vm* vm, const char* who, vk_obj pattern_class, vk_obj text, int32_t flags) {
  // The draft owns the program while vk_re_compile may still raise on a bad pattern; nothing else
  // refers to it yet.
  program_draft draft(vm);
  vk_re_compile(vm, who, text, flags, *draft.p);
  vk_obj self = vk_dict_new(vm).with_lo(VK_DICT_OBJECT);
  vk_pin keep(vm, self);
  self.dict()->meta = pattern_class;
  vk_gc_mark(vm, pattern_class);
  vk_obj data = vk_data_new(vm, RE_PROGRAM_SUBTYPE, draft.p);
  // The hook is set before the draft lets go on the lines below, and nothing between the two
  // allocates or raises, so the program has exactly one owner at a time. The reference p stays
  // usable because only the draft's pointer is cleared, not the program.
  data.data()->release = release_program;
  const vk_re_program& p = *draft.p;
  draft.p = nullptr;
  vk_set(vm, self, KEY_PROGRAM, data);
  vk_set(vm, self, vk_str_lit("pattern"), text);
  vk_set(vm, self, vk_str_lit("flags"), vk_num(p.flags));
  vk_set(vm, self, vk_str_lit("groups"), vk_num(p.groups));
  vk_obj index = vk_dict_new(vm);
  // The dict is stored in the pinned object before it is filled, so it is reachable while the
  // names below allocate their keys.
  vk_set(vm, self, vk_str_lit("groupindex"), index);
  for (const auto& [name, g] : p.names) {
    const vk_obj key = vk_str_copy(vm, name.data(), static_cast<int64_t>(name.size()));
    vk_pin keep_key(vm, key);
    vk_set(vm, index, key, vk_num(g));
  }
  return self;
}

// A pattern's program and the data value that holds it, which a scan
// keeps reachable while it runs: a repl function may drop the pattern.
struct compiled {
  vk_obj data;
  const vk_re_program* p;
};

// Gives {none, nullptr} for anything that does not carry a program, without raising, so callers
// can use it as a test. The subtype check keeps a data value of another kind from being cast to a
// program. Match objects carry a program too, and match_self relies on that.
compiled compiled_of(vk_vm* vm, const vk_obj& self) {
  vk_obj data;
  if (!self.is(VK_DICT) || !vk_try_get(vm, &data, self, KEY_PROGRAM) || !data.is(VK_DATA) ||
      data.kind() != RE_PROGRAM_SUBTYPE) {
    return {vk_none, nullptr};
  }
  return {data, static_cast<const vk_re_program*>(data.data()->ptr)};
}

const vk_re_program* program_of(vk_vm* vm, const vk_obj& self) { return compiled_of(vm, self).p; }

// The pattern argument of a module function: a compiled pattern (flags
// must then be 0) or a string compiled with the flags.
vk_obj pattern_arg(vk_vm* vm, const char* who, vk_obj pattern_class, vk_obj pattern, vk_obj flags) {
  vk_not_keywords(vm, who, flags, "flags");
  const double f = vk_whole_value(vm, who, flags);
  if (program_of(vm, pattern)) {
    if (f != 0) vk_raise_text(vm, vk_format(vm, FLAGS_WITH_PATTERN, who));
    return pattern;
  }
  if (!pattern.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, NOT_A_PATTERN, who));
  return make_pattern(vm, who, pattern_class, pattern, static_cast<int32_t>(f));
}

vk_obj string_arg(vk_vm* vm, const char* who, vk_obj v) {
  if (!v.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, NOT_A_STRING, who, vk_python_type(v)));
  return v;
}

// What a search looks at: the string, from pos to endpos.
struct subject {
  vk_obj text;
  int64_t pos;
  int64_t end;
};

subject subject_of(vk_vm* vm, const char* who, vk_obj text, vk_obj pos, vk_obj end) {
  // Braced initializers are evaluated in order, so string_arg has rejected a non-string before
  // text.len() is read.
  subject s{string_arg(vm, who, text), 0, text.len()};
  if (!pos.is(VK_NONE)) {
    vk_not_keywords(vm, who, pos, "pos");
    // Both bounds are clamped to the string's length, so a negative pos counts as 0 and not from
    // the end. They are not clamped to each other: on a string of 10, pos 7 and endpos 3 stay as 7
    // and 3, and the searches must treat pos > end as no match.
    s.pos = std::clamp<int64_t>(static_cast<int64_t>(vk_whole_value(vm, who, pos)), 0, s.end);
  }
  if (!end.is(VK_NONE)) {
    vk_not_keywords(vm, who, end, "endpos");
    s.end = std::clamp<int64_t>(static_cast<int64_t>(vk_whole_value(vm, who, end)), 0, s.end);
  }
  return s;
}

// A match object; its spans are the slots: start and end of each group,
// -1 where a group took no part.
vk_obj make_match(vk_vm* vm, vk_obj pattern, const compiled& c, const subject& s,
                  const std::vector<int64_t>& slots) {
  const vk_re_program& p = *c.p;
  vk_obj match_class;
  // The class is found through the pattern's own class, where finish_re put it, so no global is
  // needed. Without it the match gets none as its class.
  if (!vk_try_get(vm, &match_class, pattern.dict()->meta, KEY_MATCH_CLASS)) match_class = vk_none;
  vk_obj m = vk_dict_new(vm).with_lo(VK_DICT_OBJECT);
  vk_pin keep(vm, m);
  m.dict()->meta = match_class;
  vk_gc_mark(vm, match_class);
  // The match keeps the program it came from, whatever becomes of the
  // pattern.
  vk_set(vm, m, KEY_PROGRAM, c.data);
  vk_obj spans = vk_list_new(vm);
  // Stored in the pinned match before the pushes, so the list is reachable while it grows.
  vk_set(vm, m, KEY_SPANS, spans);
  for (int32_t i = 0; i < 2 * (p.groups + 1); i++) {
    _vk_list_push(vm, spans.list(), vk_num(static_cast<double>(slots[static_cast<size_t>(i)])));
  }
  vk_set(vm, m, vk_str_lit("string"), s.text);
  vk_set(vm, m, vk_str_lit("re"), pattern);
  vk_set(vm, m, vk_str_lit("pos"), vk_num(static_cast<double>(s.pos)));
  vk_set(vm, m, vk_str_lit("endpos"), vk_num(static_cast<double>(s.end)));
  // Zero or less means that no group took part, and lastindex is then None.
  const int64_t last = slots.back();
  vk_set(vm, m, vk_str_lit("lastindex"), last > 0 ? vk_num(static_cast<double>(last)) : vk_none);
  vk_obj last_name = vk_none;
  // If the last group has no name, no entry equals its number and lastgroup stays None.
  for (const auto& [name, g] : p.names) {
    if (g == last) last_name = vk_str_copy(vm, name.data(), static_cast<int64_t>(name.size()));
  }
  vk_set(vm, m, vk_str_lit("lastgroup"), last_name);
  return m;
}

// The matches a scan finds, left to right: after an empty match, the next
// may not be empty where it ended, as in Python from 3.7 on.
template <class Each>
void scan(vk_vm* vm, const char* who, const vk_re_program& p, const subject& s, int64_t limit,
          Each each) {
  std::vector<int64_t> slots;
  int64_t at = s.pos;
  bool not_empty = false;
  // The bound is at <= s.end, not <, so that an empty match at the very end is found. With a* on
  // "baac" the spans are (0,0), (1,3), (3,3) and (4,4); the search after (4,4) may not be empty
  // there, fails, and ends the scan.
  for (int64_t found = 0; (limit <= 0 || found < limit) && at <= s.end; found++) {
    if (!vk_re_run(vm, who, p, s.text.text(), s.end, at, vk_re_anchor::search, not_empty, slots)) {
      return;
    }
    each(slots);
    // Without this flag an empty match would be found again at the same offset for ever, since at
    // does not move past it.
    not_empty = slots[1] == slots[0];
    at = slots[1];
  }
}

// The text of group g, or unset if the group took no part. Callers choose unset: an empty string
// for findall and expand, None for split and group, the caller's default for groupdict.
vk_obj group_text(const subject& s, const std::vector<int64_t>& slots, int32_t g,
                  vk_obj unset) {
  const int64_t a = slots[static_cast<size_t>(2 * g)];
  const int64_t b = slots[static_cast<size_t>(2 * g + 1)];
  if (a < 0 || b < 0) return unset;
  return vk_str_sub(s.text, static_cast<int32_t>(a), static_cast<int32_t>(b - a));
}

// The three searches, as methods of a pattern.
vk_obj find_one(vk_vm* vm, const char* who, vk_obj pattern, const subject& s, vk_re_anchor anchor) {
  const compiled c = compiled_of(vm, pattern);
  std::vector<int64_t> slots;
  // Happens when pos was given beyond endpos; scan has the same guard in its loop condition.
  if (s.pos > s.end) return vk_none;
  if (!vk_re_run(vm, who, *c.p, s.text.text(), s.end, s.pos, anchor, false, slots)) return vk_none;
  return make_match(vm, pattern, c, s, slots);
}

vk_obj find_all(vk_vm* vm, const char* who, vk_obj pattern, const subject& s) {
  const vk_re_program& p = *program_of(vm, pattern);
  // From here on groups is 0 or 1, which lets the scan below use p.groups itself as the group
  // number: 0 gives the whole match, 1 the only group.
  if (p.groups > 1) vk_raise_text(vm, vk_format(vm, FINDALL_TUPLES, who));
  vk_obj out = vk_list_new(vm);
  vk_pin keep(vm, out);
  scan(vm, who, p, s, 0, [&](const std::vector<int64_t>& slots) {
    _vk_list_push(vm, out.list(), group_text(s, slots, p.groups, vk_str_lit("")));
  });
  return out;
}

// finditer gives a list of the match objects: velkor has no iterators yet.
vk_obj find_iter(vk_vm* vm, const char* who, vk_obj pattern, const subject& s) {
  const compiled c = compiled_of(vm, pattern);
  vk_obj out = vk_list_new(vm);
  vk_pin keep(vm, out);
  scan(vm, who, *c.p, s, 0, [&](const std::vector<int64_t>& slots) {
    _vk_list_push(vm, out.list(), make_match(vm, pattern, c, s, slots));
  });
  return out;
}

// Each match adds the text since the previous match and then all groups, and the rest of the
// string comes last: "a1b" split by (\d) gives "a", "1", "b". The result therefore has at least
// one item, even for an empty string.
vk_obj split_text(vk_vm* vm, const char* who, vk_obj pattern, const subject& s, int64_t maxsplit) {
  const vk_re_program& p = *program_of(vm, pattern);
  vk_obj out = vk_list_new(vm);
  vk_pin keep(vm, out);
  int64_t last = 0;
  // A negative maxsplit means no split at all, while 0 means no limit. scan takes both as no
  // limit, so the negative case has to return first.
  if (maxsplit < 0) {
    _vk_list_push(vm, out.list(), s.text);
    return out;
  }
  scan(vm, who, p, s, maxsplit, [&](const std::vector<int64_t>& slots) {
    _vk_list_push(vm, out.list(), vk_str_sub(s.text, static_cast<int32_t>(last),
                                             static_cast<int32_t>(slots[0] - last)));
    for (int32_t g = 1; g <= p.groups; g++) {
      _vk_list_push(vm, out.list(), group_text(s, slots, g, vk_none));
    }
    last = slots[1];
  });
  _vk_list_push(vm, out.list(), vk_str_sub(s.text, static_cast<int32_t>(last),
                                           static_cast<int32_t>(s.text.len() - last)));
  return out;
}

// A replacement template: its text pieces and group references, as
// Python's parse_template reads them.
struct template_piece {
  std::string text;
  int32_t group = -1;
};

// Resolves a reference to a number from 0 to p.groups, or raises. All digits are read as a number,
// anything else is looked up among the pattern's names. A well-formed but unknown name is an
// IndexError; an empty or malformed one is a re.error at pos.
int32_t group_number(vk_vm* vm, const char* who, const vk_re_program& p, const std::string& ref,
                     long pos) {
  const bool digits = !ref.empty() && ref.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    // More than nine digits could overflow, and std::stol would then throw a C++ exception.
    // INT32_MAX stands in for such a number and fails the comparison with the group count below.
    const long g = ref.size() > 9 ? INT32_MAX : std::stol(ref);
    if (g > p.groups) {
      vk_raise_text(vm, vk_format(vm, TEMPLATE_ERROR, who, ("invalid group reference " + ref).c_str(), pos));
    }
    return static_cast<int32_t>(g);
  }
  for (const auto& [name, g] : p.names) {
    if (name == ref) return g;
  }
  // Bytes from 0x80 up are accepted so that UTF-8 letters can stand in a name. Or-ing with 0x20
  // folds upper case to lower, so one range covers both.
  const bool name = !ref.empty() && !(ref[0] >= '0' && ref[0] <= '9') &&
                    std::all_of(ref.begin(), ref.end(), [](char c) {
                      return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
                             static_cast<unsigned char>(c) >= 0x80;
                    });
  if (name) vk_raise_text(vm, vk_format(vm, TEMPLATE_NAME, who, ref.c_str()));
  const std::string what =
      ref.empty() ? "missing group name" : "bad character in group name '" + ref + "'";
  vk_raise_text(vm, vk_format(vm, TEMPLATE_ERROR, who, what.c_str(), pos));
}

std::vector<template_piece> parse_template(vk_vm* vm, const char* who, const vk_re_program& p,
                                           const vk_obj& repl) {
  // There is at least one piece from the start, and a new one is opened after each group
  // reference, so pieces.back() is valid throughout and the last piece never has a group.
  std::vector<template_piece> pieces(1);
  const char* t = repl.text();
  const int64_t n = repl.len();
  auto fail = [&](const std::string& what, int64_t pos) {
    vk_raise_text(vm, vk_format(vm, TEMPLATE_ERROR, who, what.c_str(), static_cast<long>(pos)));
  };
  for (int64_t i = 0; i < n; i++) {
    if (t[i] != '\\') {
      pieces.back().text += t[i];
      continue;
    }
    // at keeps the offset of the backslash for error messages, as i moves on through the escape.
    const int64_t at = i;
    if (++i >= n) fail("bad escape (end of pattern)", at);
    const char c = t[i];
    int32_t group = -1;
    if (c == 'g') {
      if (i + 1 >= n || t[i + 1] != '<') fail("missing <", i + 1);
      // i + 1 is known to be inside the template here, so the length n - i - 2 is not negative; it
      // is 0 when the < is the last character, and memchr then finds nothing.
      const char* close = static_cast<const char*>(std::memchr(t + i + 2, '>', static_cast<size_t>(n - i - 2)));
      if (!close) fail("missing >, unterminated name", i + 2);
      const std::string ref(t + i + 2, close);
      group = group_number(vm, who, p, ref, static_cast<long>(i + 2));
      // i now stands on the closing >, and the loop's own increment steps past it.
      i = close - t;
    } else if (c == '0') {
      int v = 0;
      // At most two octal digits follow the 0, so the value cannot exceed 63: \012 gives 10, and a
      // bare \0 gives a NUL character. This is why the pieces are std::string, which can hold one.
      for (int k = 0; k < 2 && i + 1 < n && t[i + 1] >= '0' && t[i + 1] <= '7'; k++) v = v * 8 + (t[++i] - '0');
      pieces.back().text += static_cast<char>(v);
      continue;
    } else if (c >= '1' && c <= '9') {
      // Three octal digits make a character, and this must be tested before group references: \101
      // is 'A' (65), while \129 is group 12 followed by a literal 9, since 9 is not octal.
      if (i + 2 < n && c <= '7' && t[i + 1] >= '0' && t[i + 1] <= '7' && t[i + 2] >= '0' && t[i + 2] <= '7') {
        const int v = (c - '0') * 64 + (t[i + 1] - '0') * 8 + (t[i + 2] - '0');
        // A first digit of 4 or more goes past one byte: \400 is 256, above the limit of 255.
        if (v > 0377) fail("octal escape value \\" + std::string(t + i, 3) + " outside of range 0-0o377", at);
        pieces.back().text += static_cast<char>(v);
        i += 2;
        continue;
      }
      std::string ref(1, c);
      // A second digit belongs to the reference whether or not such a group exists: with three
      // groups, \12 is an error and not group 1 followed by a 2. \g<1>2 writes that.
      if (i + 1 < n && t[i + 1] >= '0' && t[i + 1] <= '9') ref += t[++i];
      group = group_number(vm, who, p, ref, static_cast<long>(at + 1));
    } else {
      // The two strings run in parallel: the escape letter at an index of plain stands for the
      // character at the same index of meant.
      static const char plain[] = "abfnrtv\\";
      static const char meant[] = "\a\b\f\n\r\t\v\\";
      const char* k = std::strchr(plain, c);
      // strchr also finds the terminating NUL, so a NUL after the backslash must be ruled out
      // separately.
      if (k && c != '\0') {
        pieces.back().text += meant[k - plain];
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
        fail(std::string("bad escape \\") + c, at);
      } else {
        // An escaped character that is neither a letter nor a digit keeps its backslash, so \. in
        // a template puts both characters in the result.
        pieces.back().text += '\\';
        pieces.back().text += c;
      }
      continue;
    }
    pieces.back().group = group;
    pieces.emplace_back();
  }
  return pieces;
}

// Builds the result in a std::string from the text between matches and the replacements, and turns
// it into a velkor string only at the end. The pins are needed because a repl function runs velkor
// code in the middle of the scan, while c, text and the slots still point into these objects.
vk_obj substitute(vk_vm* vm, const char* who, vk_obj pattern, vk_obj repl, const subject& s,
                  int64_t count) {
  const compiled c = compiled_of(vm, pattern);
  const vk_re_program& p = *c.p;
  vk_pin keep_pattern(vm, pattern);
  vk_pin keep_program(vm, c.data);
  vk_pin keep_text(vm, s.text);
  // A dict is taken as a callable object and left to vk_call. Anything else has to be a string,
  // which string_arg enforces.
  const bool call = repl.is(VK_FNC) || repl.is(VK_DICT);
  std::vector<template_piece> pieces;
  // Parsed once and before the scan, so a bad template raises even when the pattern matches
  // nowhere.
  if (!call) pieces = parse_template(vm, who, p, string_arg(vm, who, repl));
  vk_pin keep_repl(vm, repl);
  std::string out;
  int64_t last = 0;
  const char* text = s.text.text();
  vk_work_meter work(vm);
  // A negative count replaces nothing, and the append after the block then copies the whole
  // string. It must not reach scan, which would take it as no limit.
  if (count >= 0) {
    scan(vm, who, p, s, count, [&](const std::vector<int64_t>& slots) {
      out.append(text + last, static_cast<size_t>(slots[0] - last));
      if (call) {
        vk_obj m = make_match(vm, pattern, c, s, slots);
        vk_pin keep_m(vm, m);
        vk_obj args = vk_list_from(vm, 1, &m);
        vk_pin keep_args(vm, args);
        const vk_obj r = vk_call(vm, repl, args);
        if (!r.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, REPL_NOT_TEXT, who, vk_python_type(r)));
        // The returned text is copied at once, so r needs no pin.
        out.append(r.text(), static_cast<size_t>(r.len()));
      } else {
        for (const template_piece& piece : pieces) {
          out += piece.text;
          // The last piece always ends here. A group that took no part is skipped further down and
          // adds nothing.
          if (piece.group < 0) continue;
          const int64_t a = slots[static_cast<size_t>(2 * piece.group)];
          const int64_t b = slots[static_cast<size_t>(2 * piece.group + 1)];
          if (a >= 0 && b >= 0) out.append(text + a, static_cast<size_t>(b - a));
        }
      }
      last = slots[1];
      work.bytes(static_cast<int64_t>(out.size()));
      if (out.size() > INT32_MAX) vk_str_too_long(vm);
    });
  }
  out.append(text + last, static_cast<size_t>(s.text.len() - last));
  work.charge();
  return vk_str_copy(vm, out.data(), static_cast<int64_t>(out.size()));
}

// Module functions: bound to the Pattern class, from which they make the
// pattern objects of the strings they are given.

int64_t count_arg(vk_vm* vm, const char* who, vk_obj v, const char* what) {
  vk_not_keywords(vm, who, v, what);
  return static_cast<int64_t>(vk_whole_value(vm, who, v));
}

vk_obj re_compile(vk_vm* vm) {
  // vk_fnc_bound puts the Pattern class in front of the caller's arguments. It is taken first, so
  // that the limit below counts only what the caller gave; the other module functions keep the
  // same order.
  const vk_obj klass = vk_next_param(vm);
  vk_args_at_most(vm, "re.compile", 2);
  const vk_obj pattern = vk_next_param(vm);
  return pattern_arg(vm, "re.compile", klass, pattern, vk_next_or(vm, vk_num(0)));
}

// Shared body of the module functions that take pattern, string and flags; Find does the search.
// The pattern is compiled before the string is checked, so if both are wrong the pattern's error
// is the one raised.
template <vk_obj (*Find)(vk_vm*, const char*, vk_obj, const subject&)>
vk_obj module_scan(vk_vm* vm, const char* who) {
  const vk_obj klass = vk_next_param(vm);
  vk_args_at_most(vm, who, 3);
  const vk_obj pattern = vk_next_param(vm);
  const vk_obj text = vk_next_param(vm);
  const vk_obj p = pattern_arg(vm, who, klass, pattern, vk_next_or(vm, vk_num(0)));
  // A pattern compiled just now is held by nothing but p, and Find allocates.
  vk_pin keep(vm, p);
  return Find(vm, who, p, subject_of(vm, who, text, vk_none, vk_none));
}

// search, match and fullmatch, in the form of the scans.
template <vk_re_anchor Anchor>
vk_obj find_first(vk_vm* vm, const char* who, vk_obj pattern, const subject& s) {
  return find_one(vm, who, pattern, s, Anchor);
}

vk_obj re_search(vk_vm* vm) { return module_scan<find_first<vk_re_anchor::search>>(vm, "re.search"); }
vk_obj re_match(vk_vm* vm) { return module_scan<find_first<vk_re_anchor::match>>(vm, "re.match"); }
vk_obj re_fullmatch(vk_vm* vm) {
  return module_scan<find_first<vk_re_anchor::full>>(vm, "re.fullmatch");
}
vk_obj re_findall(vk_vm* vm) { return module_scan<find_all>(vm, "re.findall"); }
vk_obj re_finditer(vk_vm* vm) { return module_scan<find_iter>(vm, "re.finditer"); }

vk_obj re_sub(vk_vm* vm) {
  const vk_obj klass = vk_next_param(vm);
  vk_args_at_most(vm, "re.sub", 5);
  const vk_obj pattern = vk_next_param(vm);
  const vk_obj repl = vk_next_param(vm);
  const vk_obj text = vk_next_param(vm);
  const int64_t count = count_arg(vm, "re.sub", vk_next_or(vm, vk_num(0)), "count");
  // The flags are read only after count, because optional arguments are taken by position:
  // pattern, repl, string, count, flags.
  const vk_obj p = pattern_arg(vm, "re.sub", klass, pattern, vk_next_or(vm, vk_num(0)));
  vk_pin keep(vm, p);
  return substitute(vm, "re.sub", p, repl, subject_of(vm, "re.sub", text, vk_none, vk_none), count);
}

vk_obj re_split(vk_vm* vm) {
  const vk_obj klass = vk_next_param(vm);
  vk_args_at_most(vm, "re.split", 4);
  const vk_obj pattern = vk_next_param(vm);
  const vk_obj text = vk_next_param(vm);
  const int64_t maxsplit = count_arg(vm, "re.split", vk_next_or(vm, vk_num(0)), "maxsplit");
  const vk_obj p = pattern_arg(vm, "re.split", klass, pattern, vk_next_or(vm, vk_num(0)));
  vk_pin keep(vm, p);
  return split_text(vm, "re.split", p, subject_of(vm, "re.split", text, vk_none, vk_none), maxsplit);
}

// escape(s): a backslash before each character that has a meaning in a
// pattern, as Python's (from 3.7) does.
vk_obj re_escape(vk_vm* vm) {
  // The bound class is taken only to get it out of the way; it is not needed here.
  vk_next_param(vm);
  vk_args_at_most(vm, "re.escape", 1);
  const vk_obj s = string_arg(vm, "re.escape", vk_next_param(vm));
  static const char special[] = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
  std::string out;
  for (int32_t i = 0; i < s.len(); i++) {
    const char c = s.text()[i];
    // A NUL would match strchr's terminator, so it is excluded and copied as it is. As an example,
    // a.b becomes a\.b.
    if (c != '\0' && std::strchr(special, c)) out += '\\';
    out += c;
  }
  vk_charge_bytes(vm, s.len());
  return vk_str_copy(vm, out.data(), static_cast<int64_t>(out.size()));
}

// purge(): there is no cache of compiled patterns to clear.
vk_obj re_purge(vk_vm* vm) {
  vk_next_param(vm);
  vk_args_at_most(vm, "re.purge", 0);
  return vk_none;
}

// Pattern methods: self is the pattern object.

vk_obj pattern_self(vk_vm* vm, const char* who) {
  // Called before any other argument is read, because self comes first in the parameters.
  const vk_obj self = vk_next_param(vm);
  if (!program_of(vm, self)) vk_raise_text(vm, vk_format(vm, NOT_PATTERN_SELF, who, vk_python_type(self)));
  return self;
}

// The string, pos and endpos of a method's call.
subject method_subject(vk_vm* vm, const char* who) {
  const vk_obj text = vk_next_param(vm);
  const vk_obj pos = vk_next_or(vm, vk_none);
  const vk_obj end = vk_next_or(vm, vk_none);
  return subject_of(vm, who, text, pos, end);
}

// The counterpart of module_scan for methods: the pattern is already compiled, and pos and endpos
// take the place of flags. The limit of 3 is checked after self has been taken.
template <vk_obj (*Find)(vk_vm*, const char*, vk_obj, const subject&)>
vk_obj pattern_scan(vk_vm* vm, const char* who) {
  const vk_obj self = pattern_self(vm, who);
  vk_args_at_most(vm, who, 3);
  return Find(vm, who, self, method_subject(vm, who));
}

vk_obj pattern_search(vk_vm* vm) {
  return pattern_scan<find_first<vk_re_anchor::search>>(vm, "re.Pattern.search");
}
vk_obj pattern_match(vk_vm* vm) {
  return pattern_scan<find_first<vk_re_anchor::match>>(vm, "re.Pattern.match");
}
vk_obj pattern_fullmatch(vk_vm* vm) {
  return pattern_scan<find_first<vk_re_anchor::full>>(vm, "re.Pattern.fullmatch");
}
vk_obj pattern_findall(vk_vm* vm) { return pattern_scan<find_all>(vm, "re.Pattern.findall"); }
vk_obj pattern_finditer(vk_vm* vm) { return pattern_scan<find_iter>(vm, "re.Pattern.finditer"); }

vk_obj pattern_sub(vk_vm* vm) {
  const char* who = "re.Pattern.sub";
  const vk_obj self = pattern_self(vm, who);
  vk_args_at_most(vm, who, 3);
  const vk_obj repl = vk_next_param(vm);
  const vk_obj text = vk_next_param(vm);
  const int64_t count = count_arg(vm, who, vk_next_or(vm, vk_num(0)), "count");
  return substitute(vm, who, self, repl, subject_of(vm, who, text, vk_none, vk_none), count);
}

vk_obj pattern_split(vk_vm* vm) {
  const char* who = "re.Pattern.split";
  const vk_obj self = pattern_self(vm, who);
  vk_args_at_most(vm, who, 2);
  const vk_obj text = vk_next_param(vm);
  const int64_t maxsplit = count_arg(vm, who, vk_next_or(vm, vk_num(0)), "maxsplit");
  return split_text(vm, who, self, subject_of(vm, who, text, vk_none, vk_none), maxsplit);
}

// Match methods: self is the match object.

struct match_view {
  vk_obj self;
  subject s;
  std::vector<int64_t> slots;
  const vk_re_program* p;
};

// Checks the whole shape before anything is used, since self may be any value when the method is
// called through its class. The list must have exactly two numbers for each group, so that group
// numbers up to p->groups index slots within bounds.
match_view match_self(vk_vm* vm, const char* who) {
  match_view m{vk_next_param(vm), {}, {}, nullptr};
  vk_obj spans;
  vk_obj text;
  if (!m.self.is(VK_DICT) || !vk_try_get(vm, &spans, m.self, KEY_SPANS) || !spans.is(VK_LIST) ||
      !(m.p = program_of(vm, m.self)) ||
      !vk_try_get(vm, &text, m.self, vk_str_lit("string")) || !text.is(VK_STRING) ||
      spans.list()->len != 2 * (m.p->groups + 1)) {
    vk_raise_text(vm, vk_format(vm, NOT_MATCH_SELF, who, vk_python_type(m.self)));
  }
  m.s.text = text;
  for (int32_t i = 0; i < spans.list()->len; i++) {
    m.slots.push_back(static_cast<int64_t>(number(spans.list()->items[i])));
  }
  return m;
}

// A group by number or name.
int32_t group_arg(vk_vm* vm, const char* who, const match_view& m, vk_obj g) {
  if (g.is(VK_NUMBER)) {
    const double x = g.num();
    // The range is tested before the cast, so the cast cannot overflow, and the last comparison
    // refuses fractions such as 1.5. NaN fails the first test. All of these end in the same error
    // as an unknown name.
    if (x >= 0 && x <= m.p->groups && x == static_cast<int32_t>(x)) return static_cast<int32_t>(x);
  } else if (g.is(VK_STRING)) {
    const std::string name(g.text(), static_cast<size_t>(g.len()));
    for (const auto& [n, index] : m.p->names) {
      if (n == name) return index;
    }
  }
  vk_raise_text(vm, vk_format(vm, NO_SUCH_GROUP, who));
}

vk_obj match_group(vk_vm* vm) {
  const match_view m = match_self(vm, "re.Match.group");
  // self has already been taken, so this counts the groups asked for; none at all means group 0.
  if (vm->params.list()->len > 1) vk_raise_msg(vm, GROUP_TUPLE);
  const int32_t g = group_arg(vm, "re.Match.group", m, vk_next_or(vm, vk_num(0)));
  return group_text(m.s, m.slots, g, vk_none);
}

// Slots alternate start and end, so End is 0 for the start and 1 for the end: group 2 has its end
// at slot 5. A group that took no part gives -1.
template <int32_t End>
vk_obj match_edge(vk_vm* vm, const char* who) {
  const match_view m = match_self(vm, who);
  vk_args_at_most(vm, who, 1);
  const int32_t g = group_arg(vm, who, m, vk_next_or(vm, vk_num(0)));
  return vk_num(static_cast<double>(m.slots[static_cast<size_t>(2 * g + End)]));
}

vk_obj match_start(vk_vm* vm) { return match_edge<0>(vm, "re.Match.start"); }
vk_obj match_end(vk_vm* vm) { return match_edge<1>(vm, "re.Match.end"); }

vk_obj match_groupdict(vk_vm* vm) {
  const match_view m = match_self(vm, "re.Match.groupdict");
  vk_args_at_most(vm, "re.Match.groupdict", 1);
  const vk_obj def = vk_next_or(vm, vk_none);
  vk_not_keywords(vm, "re.Match.groupdict", def, "default");
  vk_obj out = vk_dict_new(vm);
  vk_pin keep(vm, out);
  for (const auto& [name, g] : m.p->names) {
    const vk_obj key = vk_str_copy(vm, name.data(), static_cast<int64_t>(name.size()));
    vk_pin keep_key(vm, key);
    // Only named groups appear, and one that took no part gets the caller's default.
    vk_set(vm, out, key, group_text(m.s, m.slots, g, def));
  }
  return out;
}

// expand(template): the template of sub, filled from this match.
vk_obj match_expand(vk_vm* vm) {
  const match_view m = match_self(vm, "re.Match.expand");
  vk_args_at_most(vm, "re.Match.expand", 1);
  const vk_obj repl = string_arg(vm, "re.Match.expand", vk_next_param(vm));
  std::string out;
  for (const template_piece& piece : parse_template(vm, "re.Match.expand", *m.p, repl)) {
    out += piece.text;
    if (piece.group < 0) continue;
    // An empty string for a group that took no part gives the same result as sub, which skips it.
    const vk_obj t = group_text(m.s, m.slots, piece.group, vk_str_lit(""));
    out.append(t.text(), static_cast<size_t>(t.len()));
  }
  return vk_str_copy(vm, out.data(), static_cast<int64_t>(out.size()));
}

// Python's repr of a match: <re.Match object; span=(0, 3), match='abc'>.
vk_obj match_text(vk_vm* vm) {
  const match_view m = match_self(vm, "re.Match.__str__");
  const vk_obj whole = group_text(m.s, m.slots, 0, vk_str_lit(""));
  const std::string text = "<re.Match object; span=(" + std::to_string(m.slots[0]) + ", " +
                           std::to_string(m.slots[1]) + "), match=" + vk_repr_text(whole) + ">";
  return vk_str_copy(vm, text.data(), static_cast<int64_t>(text.size()));
}

const vk_named_routine re_functions[] = {
    {"compile", re_compile},   {"search", re_search}, {"match", re_match},
    {"fullmatch", re_fullmatch}, {"findall", re_findall}, {"finditer", re_finditer},
    {"sub", re_sub},           {"split", re_split},   {"escape", re_escape},
    {"purge", re_purge},
};

const vk_named_routine pattern_methods[] = {
    {"search", pattern_search},   {"match", pattern_match},       {"fullmatch", pattern_fullmatch},
    {"findall", pattern_findall}, {"finditer", pattern_finditer}, {"sub", pattern_sub},
    {"split", pattern_split},
};

const vk_named_routine match_methods[] = {
    {"group", match_group},         {"start", match_start},   {"end", match_end},
    {"groupdict", match_groupdict}, {"expand", match_expand}, {"__str__", match_text},
    {"__repr__", match_text},
};

const vk_module_constant re_constants[] = {
    {"NOFLAG", 0},
    {"I", VK_RE_IGNORECASE},   {"IGNORECASE", VK_RE_IGNORECASE},
    {"L", VK_RE_LOCALE},       {"LOCALE", VK_RE_LOCALE},
    {"M", VK_RE_MULTILINE},    {"MULTILINE", VK_RE_MULTILINE},
    {"S", VK_RE_DOTALL},       {"DOTALL", VK_RE_DOTALL},
    {"U", VK_RE_UNICODE},      {"UNICODE", VK_RE_UNICODE},
    {"X", VK_RE_VERBOSE},      {"VERBOSE", VK_RE_VERBOSE},
    {"A", VK_RE_ASCII},        {"ASCII", VK_RE_ASCII},
};

// The class is stored in the module before it is filled, so it is reachable while its routines are
// allocated. The names are used as string literals without a copy, so they must have static
// lifetime, as those in the tables have.
vk_obj make_class(vk_vm* vm, vk_obj module, const char* name,
                  std::span<const vk_named_routine> methods) {
  vk_obj klass = vk_dict_new(vm);
  vk_set(vm, module, vk_str_lit(name), klass);
  vk_set(vm, klass, vk_str_lit("__name__"), vk_str_lit(name));
  for (const vk_named_routine& f : methods) {
    vk_set(vm, klass, vk_str_lit(f.name), vk_fnc_native(vm, f.routine));
  }
  return klass;
}

// The classes Pattern and Match, and the module's functions bound to
// Pattern, whose instances they make.
void finish_re(vk_vm* vm, vk_obj module) {
  const vk_obj pattern = make_class(vm, module, "Pattern", pattern_methods);
  const vk_obj match = make_class(vm, module, "Match", match_methods);
  // Has to be set before a pattern is used, as make_match looks the Match class up here.
  vk_set(vm, pattern, KEY_MATCH_CLASS, match);
  vk_set(vm, module, vk_str_lit("error"), vk_exc_class(vm, VK_RE_ERROR));
  // These go in here and not through the module's own table, because each must be bound to the
  // Pattern class, which exists only now.
  for (const vk_named_routine& f : re_functions) {
    vk_set(vm, module, vk_str_lit(f.name), vk_fnc_bound(vm, pattern, f.routine));
  }
}

}  // namespace

// The function list is empty because finish_re adds the functions itself.
const vk_native_module vk_re_module = {"re", {}, re_constants, {}, finish_re};
