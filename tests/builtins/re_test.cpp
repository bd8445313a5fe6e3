// Module re: the texts of its errors, as python3 3.11 gives them (the
// routine's name in front), and what velkor's engine refuses where it
// lacks Unicode's tables. What patterns match is checked against python3
// by tests/diff/re_table.py; the step budget and interrupts stopping a
// pattern that backtracks for ever by tests/embed/limits_test.cpp.
#include <string>
#include <vector>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/string.h"
#include "support/module_fixture.h"
#include "vm/call.h"

namespace {

// Drives the re module through its public calls and pins the exact error text of each refusal,
// with a few successful results beside them. A test hands the shared helper a function name and
// arguments, then checks either the raised message or the text of the answer. Patterns are refused
// at compile, while bad templates, subjects and arguments are refused by the call that receives
// them. Match objects are reached by reading a method off the result and calling it. The last
// group feeds UTF-8 bytes to show where the engine declines to answer and how ASCII mode lets it
// go on.
class ReTest : public ModuleTest {
 protected:
  vk_obj re(const char* name, const std::vector<vk_obj>& args) { return call_in("re", name, args); }
};

TEST_F(ReTest, PatternsPythonRefusesAreRefused) {
  // Positions count from 0 in the pattern as the engine sees it, after C++ has undone its own
  // escapes. In (?P<a>x)(?P<a>y) the first group fills 0 to 7, the second opens at 8 and its name
  // starts at 12, which is the position reported.
  const std::pair<const char*, const char*> cases[] = {
      {"(", "missing ), unterminated subpattern at position 0"},
      {")", "unbalanced parenthesis at position 0"},
      {"[a", "unterminated character set at position 0"},
      {"*a", "nothing to repeat at position 0"},
      {"a**", "multiple repeat at position 2"},
      {"x{2}{3}", "multiple repeat at position 4"},
      {"\\q", "bad escape \\q at position 0"},
      {"(?P<1>a)", "bad character in group name '1' at position 4"},
      {"(?<=a+)b", "look-behind requires fixed-width pattern"},
      {"a{3,2}", "min repeat greater than max repeat at position 2"},
      {"[z-a]", "bad character range z-a at position 1"},
      {"(?P=nope)", "unknown group name 'nope' at position 4"},
      {"\\2(a)", "invalid group reference 2 at position 1"},
      {"a(?i)b", "global flags not at the start of the expression at position 1"},
      {"(?P<a>x)(?P<a>y)", "redefinition of group name 'a' as group 2; was group 1 at position 12"},
      {"(a(?:\\1))", "cannot refer to an open group at position 5"},
      {"(?z)", "unknown extension ?z at position 1"},
      {"(?#x", "missing ), unterminated comment at position 0"},
  };
  for (const auto& [pattern, message] : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_RAISES(re("compile", {s(pattern)}), std::string("re.error: ") + message);
  }
  // Flags go in as plain numbers: 4 is re.LOCALE, which Python allows for bytes patterns only.
  EXPECT_RAISES(re("compile", {s("a"), vk_num(4)}),
                "ValueError: cannot use LOCALE flag with a str pattern");
  // 256 is re.ASCII and 32 is re.UNICODE; each is valid alone, so it is the pair that is refused.
  EXPECT_RAISES(re("compile", {s("a"), vk_num(256 + 32)}),
                "ValueError: ASCII and UNICODE flags are incompatible");
  // Repeats are written out at compile time: 1000 times 1000 copies of one character make a
  // million, well past 262144, so the refusal comes before any matching starts.
  EXPECT_RAISES(re("compile", {s("(a{1000}){1000}")}),
                "OverflowError: the pattern is too large (over 262144 instructions "
                "once its repeats are written out)");
}

TEST_F(ReTest, CallsPythonRefusesAreRefused) {
  const vk_obj a = s("(a)");
  // The positions here are offsets in the replacement template, not in the pattern. The pattern
  // (a) has one unnamed group, so \3 is out of range and the name x is unknown. The subject must
  // match, so that the template would really be used.
  const std::pair<const char*, const char*> templates[] = {
      {"\\3", "re.error: invalid group reference 3 at position 1"},
      {"\\g<x>", "IndexError: unknown group name 'x'"},
      {"\\q", "re.error: bad escape \\q at position 0"},
      {"\\g<2", "re.error: missing >, unterminated name at position 3"},
      {"\\g<1a>", "re.error: bad character in group name '1a' at position 3"},
      {"\\", "re.error: bad escape (end of pattern) at position 0"},
  };
  for (const auto& [repl, message] : templates) {
    SCOPED_TRACE(repl);
    EXPECT_RAISES(re("sub", {a, s(repl), s("a")}), message);
  }
  const vk_obj compiled = keep(re("compile", {s("a")}));
  // A compiled pattern already carries its flags, so a third argument is refused whatever flag it
  // holds.
  EXPECT_RAISES(re("search", {compiled, s("a"), vk_num(2)}),
                "ValueError: cannot process flags argument with a compiled pattern");
  EXPECT_RAISES(re("search", {s("a"), vk_num(5)}),
                "TypeError: expected string or bytes-like object, got 'int'");
  // With two groups each match would need a tuple, so the call refuses instead of returning some
  // other shape.
  EXPECT_RAISES(re("findall", {s("(a)(b)"), s("ab")}),
                "TypeError: findall() of a pattern with several groups gives tuples, "
                "which velkor has not yet: use finditer and group()");
  // count=1 arrives as a dictionary where count goes.
  EXPECT_RAISES(re("sub", {s("a"), s("b"), s("aa"), keep(vk_dict_new(vm))}),
                "TypeError: sub() got a dictionary for count; keyword arguments are not "
                "taken yet");
  const vk_obj m = keep(re("search", {a, s("a")}));
  const vk_obj group = keep(vk_get(vm, m, vk_str_lit("group")));
  // The pattern has one group, so 0 (the whole match) and 1 exist and 2 is the first number out of
  // range.
  EXPECT_RAISES(vk_call(vm, group, list({vk_num(2)})), "IndexError: no such group");
  EXPECT_RAISES(vk_call(vm, group, list({vk_num(0), vk_num(1)})),
                "TypeError: group() of several groups gives a tuple, which velkor "
                "has not yet: ask for one group at a time");
  EXPECT_EQ(text(vk_call(vm, keep(vk_get(vm, m, vk_str_lit("__str__"))), list({}))),
            "<re.Match object; span=(0, 1), match='a'>");
}

// Where an answer needs Unicode's tables (what is a letter, what folds to
// what), velkor says so; re.ASCII asks for Python's ASCII answers, which
// it has.
TEST_F(ReTest, UnicodeClassesAndFoldingNeedReAscii) {
  // The offset counts into the subject: c, a and f take 0 to 2 and are classed without tables, so
  // the failure comes at 3, where the two bytes of é begin.
  EXPECT_RAISES(re("findall", {s("\\w+"), s("caf\xc3\xa9")}),
                "ValueError: a class (\\d, \\s, \\w) met the non-ASCII character at "
                "offset 3, whose class needs Unicode's tables, which velkor lacks; add re.ASCII "
                "to class it as Python's ASCII mode does");
  // Deciding on a boundary at the start means knowing whether é is a word character, so the
  // assertion itself fails before x is tried.
  EXPECT_RAISES(re("search", {s("\\bx"), s("\xc3\xa9x")}),
                "ValueError: \\b met the non-ASCII character at offset 0, whose class "
                "needs Unicode's tables, which velkor lacks; add re.ASCII to class it as Python's "
                "ASCII mode does");
  // Refused at compile, with the position taken in the pattern: (?i) fills 0 to 3, so é stands at
  // 4.
  EXPECT_RAISES(re("compile", {s("(?i)\xc3\xa9")}),
                "ValueError: IGNORECASE of the non-ASCII character at position 4 "
                "needs Unicode's case tables, which velkor lacks; add re.ASCII to match it exactly");
  // In ASCII mode é is not a word character, so the run ends after caf and the two bytes of é are
  // left as they were.
  EXPECT_EQ(text(re("sub", {s("(?a)\\w+"), s("-"), s("caf\xc3\xa9")})), "-\xc3\xa9");
  // A set answers from its characters first: [é\w] needs no table for é.
  EXPECT_EQ(text(re("sub", {s("[\xc3\xa9\\w]+"), s("-"), s("caf\xc3\xa9")})), "-");
}

}  // namespace
