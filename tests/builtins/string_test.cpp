// String methods and the character builtins. Methods take their receiver as
// the first argument, as a bound call delivers it.
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/vm_fixture.h"

namespace {

// Calls the string routines as native functions and checks their results byte for byte, along with
// the error each gives for bad arguments. Tables of cases cover the ordinary answers and the
// edges: empty text, embedded zero bytes, overlapping matches and patterns longer than the text.
// Other tests look at storage, to tell results that share the receiver's block from those that get
// their own. Joins and replacements are also pushed past the length limit, and one join is made
// long enough for collections to run in the middle of it.
constexpr const char* kMissing = "TypeError: a required argument is missing";
// Too few arguments give the message above, and an argument of the wrong type gives this one. The
// receiver counts as an argument, so it is checked the same way.
constexpr const char* kTypeError = "TypeError: unexpected type";

class StringMethodTest : public VmTest {
 protected:
  // Copies a list of strings out for comparison. EXPECT_EQ records a failure but lets the test go
  // on, so the second check of the tag is what stops a non-list from being read as one.
  std::vector<std::string> strings(vk_obj l) {
    std::vector<std::string> out;
    EXPECT_EQ(l.tag(), VK_LIST);
    if (l.tag() != VK_LIST) return out;
    for (int32_t i = 0; i < l.list()->len; i++) out.push_back(bytes(l.list()->items[i]));
    return out;
  }
};

TEST_F(StringMethodTest, JoinUsesTextForms) {
  // Items that are not strings are joined by their text form: 2.5 becomes 2.500000, while the
  // whole number -3 stays short. The last case has zero bytes in both separator and item, so its
  // four bytes come out right only if lengths are used rather than terminators.
  const struct {
    std::string sep;
    std::vector<vk_obj> items;
    std::string want;
  } cases[] = {
      {",", {str("a"), vk_num(1), vk_none}, "a,1,None"},
      {"", {}, ""},
      {"-", {str("x")}, "x"},
      {"ab", {str("1"), str(""), str("3")}, "1abab3"},
      {" ", {vk_num(2.5), vk_num(-3)}, "2.500000 -3"},
      {std::string(1, '\0'), {str("a"), str(std::string("b\0", 2))}, std::string("a\0b\0", 4)},
  };
  for (const auto& c : cases) {
    vk_obj items = vk_list_new(vm);
    for (vk_obj v : c.items) _vk_list_push(vm, items.list(), v);
    EXPECT_EQ(bytes(call(vk_str_join, {str(c.sep), items})), c.want);
  }
}

TEST_F(StringMethodTest, JoinSurvivesCollectionsWhileFormattingItsItems) {
  // Every number's text form is a new string: thousands of registrations
  // run several full collections while only this call holds the list.
  constexpr int kItems = 12000;
  vk_obj items = vk_list_new(vm);
  std::string want;
  for (int i = 0; i < kItems; i++) {
    _vk_list_push(vm, items.list(), vk_num(i));
    want += (i ? "," : "") + std::to_string(i);
  }
  vk_obj got = call(vk_str_join, {str(","), items});
  EXPECT_EQ(bytes(got), want);
}

TEST_F(StringMethodTest, ResultsBeyondTheLengthLimitAreRefused) {
  const char* message = "RuntimeError: string too long";
  // One string of 2^20 bytes is pushed 2048 times, so the inputs stay small while the joined
  // length would be 2^31, one more than a signed 32-bit length can hold.
  vk_obj mib = str(std::string(1 << 20, 'a'));
  vk_obj items = vk_list_new(vm);
  for (int i = 0; i < 2048; i++) _vk_list_push(vm, items.list(), mib);  // 2^31 bytes
  EXPECT_RAISES(call(vk_str_join, {str(""), items}), message);
  // Each of the 2^20 bytes matches and grows to 2048, which again makes 2^31.
  EXPECT_RAISES(call(vk_str_replace, {mib, str("a"), str(std::string(2048, 'b'))}), message);
  // An empty pattern matches 2^20 + 1 times and the original bytes are kept as well, so this total
  // needs its own count and is larger still.
  EXPECT_RAISES(call(vk_str_replace, {mib, str(""), str(std::string(2048, 'b'))}), message);
}

TEST_F(StringMethodTest, JoinRefusesWrongTypes) {
  // A string is not taken as a sequence of characters here, though Python would join it: only a
  // list will do.
  EXPECT_RAISES(call(vk_str_join, {str(","), str("abc")}), kTypeError);
  EXPECT_RAISES(call(vk_str_join, {vk_num(1), list({})}), kTypeError);
  EXPECT_RAISES(call(vk_str_join, {str(",")}), kMissing);
}

TEST_F(StringMethodTest, SplitAtEveryOccurrence) {
  // There is one more piece than there are separators found, so separators at the ends or side by
  // side give empty pieces, and empty text gives one empty piece. The search goes left to right
  // without overlap: in aaa the separator aa matches at 0, leaving an empty piece and a.
  const struct {
    std::string s, sep;
    std::vector<std::string> want;
  } cases[] = {
      {"a,b,,c,", ",", {"a", "b", "", "c", ""}},
      {"abc", "x", {"abc"}},
      {"", ",", {""}},
      {"a--b", "--", {"a", "b"}},
      {",a", ",", {"", "a"}},
      {"aaa", "aa", {"", "a"}},
      {"ab", "abc", {"ab"}},
      {std::string("x\0y", 3), std::string(1, '\0'), {"x", "y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strings(call(vk_str_split, {str(c.s), str(c.sep)})), c.want) << '"' << c.s << '"';
  }
}

TEST_F(StringMethodTest, SplitItemsShareTheReceiver) {
  vk_obj s = str("one two");
  vk_obj parts = call(vk_str_split, {s, str(" ")});
  ASSERT_EQ(parts.list()->len, 2);
  for (int32_t i = 0; i < 2; i++) EXPECT_EQ(parts.list()->items[i].block(), s.block());
  // The second piece points into the receiver's own bytes, 4 in, just past "one" and the space.
  // Nothing was copied.
  EXPECT_EQ(parts.list()->items[1].text(), s.text() + 4);
}

TEST_F(StringMethodTest, SplitRefusesEmptyAndWrongSeparators) {
  EXPECT_RAISES(call(vk_str_split, {str("abc"), str("")}), "ValueError: empty separator");
  EXPECT_RAISES(call(vk_str_split, {str("abc"), vk_num(1)}), kTypeError);
  EXPECT_RAISES(call(vk_str_split, {vk_none, str(",")}), kTypeError);
  EXPECT_RAISES(call(vk_str_split, {str("abc")}), kMissing);
}

TEST_F(StringMethodTest, IndexFindsTheFirstOccurrence) {
  EXPECT_EQ(call(vk_str_index, {str("hello"), str("l")}).num(), 2);
  EXPECT_EQ(call(vk_str_index, {str("hello"), str("lo")}).num(), 3);
  // An empty pattern is found at once, at 0, whereas split refuses an empty separator.
  EXPECT_EQ(call(vk_str_index, {str("hello"), str("")}).num(), 0);
  const char* missing = "ValueError: substring not found";
  EXPECT_RAISES(call(vk_str_index, {str("hello"), str("z")}), missing);
  EXPECT_RAISES(call(vk_str_index, {str("ab"), str("abc")}), missing);
  EXPECT_RAISES(call(vk_str_index, {str("hello"), vk_num(1)}), kTypeError);
  EXPECT_RAISES(call(vk_str_index, {str("hello")}), kMissing);
}

TEST_F(StringMethodTest, StripRemovesOnlyFourBytes) {
  const struct {
    // Only space, tab, carriage return and newline are removed. Form feed and vertical tab stay,
    // unlike in Python, and they also shield the spaces behind them, as the case with \v at both
    // ends shows.
    std::string s, want;
  } cases[] = {
      {"  x y \t\r\n", "x y"}, {" \t\r\n", ""}, {"", ""}, {"x", "x"},
      {"\fx", "\fx"},          {"\v x \v", "\v x \v"}, {"\n\nab\n", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes(call(vk_str_strip, {str(c.s)})), c.want) << '"' << c.s << '"';
  EXPECT_RAISES(call(vk_str_strip, {vk_num(1)}), kTypeError);
}

TEST_F(StringMethodTest, ReplaceEveryNonOverlappingOccurrence) {
  // The search resumes after each match in the original text, and inserted text is not searched
  // again: xay becomes xaaay and stops there. In aaa the first two bytes match and the last is
  // left over, giving ba.
  const struct {
    std::string s, old, ins, want;
  } cases[] = {
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "x", "y", "abc"},
      {"abab", "ab", "", ""},
      {"a.b.c", ".", "--", "a--b--c"},
      {"xay", "a", "aaa", "xaaay"},
      {"", "a", "b", ""},
      // An empty pattern matches around every byte.
      {"abc", "", "-", "-a-b-c-"},
      {"", "", "x", "x"},
      {"ab", "", "", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytes(call(vk_str_replace, {str(c.s), str(c.old), str(c.ins)})), c.want)
        << '"' << c.s << "\" \"" << c.old << "\" \"" << c.ins << '"';
  }
}

TEST_F(StringMethodTest, ReplaceWithoutMatchIsANewCopy) {
  vk_obj s = str("abc");
  vk_obj r = call(vk_str_replace, {s, str("x"), str("y")});
  EXPECT_EQ(bytes(r), "abc");
  // Even with nothing replaced the result has its own block, in contrast to the pieces of a split.
  EXPECT_NE(r.block(), s.block());
}

TEST_F(StringMethodTest, ReplaceRefusesWrongTypes) {
  EXPECT_RAISES(call(vk_str_replace, {str("abc"), str("a")}), kMissing);
  EXPECT_RAISES(call(vk_str_replace, {str("abc"), vk_num(1), str("a")}), kTypeError);
  EXPECT_RAISES(call(vk_str_replace, {str("abc"), str("a"), vk_none}), kTypeError);
  EXPECT_RAISES(call(vk_str_replace, {list({}), str("a"), str("b")}), kTypeError);
}

TEST_F(StringMethodTest, MethodsReachedThroughAStringRead) {
  // A bound method read from a string receives it first.
  vk_obj split = vk_get(vm, str("a,b"), vk_str_lit("split"));
  EXPECT_EQ(strings(vk_call(vm, split, list({str(",")}))), (std::vector<std::string>{"a", "b"}));
  // A receiver replaced with bind is checked like any argument.
  vk_obj rebound = call(vk_bind, {split, vk_num(5)});
  EXPECT_RAISES(vk_call(vm, rebound, list({str(",")})), kTypeError);
}

TEST_F(StringMethodTest, StrIsTheTextForm) {
  vk_obj s = str("same");
  // A string is its own text form: the same bytes come back, not a copy.
  EXPECT_EQ(call(vk_str, {s}).text(), s.text());
  EXPECT_EQ(bytes(call(vk_str, {vk_num(3.0)})), "3");
  EXPECT_EQ(bytes(call(vk_str, {vk_none})), "None");
  EXPECT_RAISES(call(vk_str), kMissing);
}

TEST_F(StringMethodTest, ChrWrapsToOneByte) {
  // The fraction is dropped, then the low byte is kept: 321 - 256 is 65, and -1 gives 255. 1e20 is
  // a multiple of 256, so wrapping alone would give 0; the 255 expected here is the low byte of
  // the largest signed integer, as when the number is clamped first.
  const struct {
    double n;
    int want;
  } cases[] = {{65, 65}, {65.9, 65}, {256, 0}, {321, 65}, {-1, 255}, {0, 0}, {1e20, 255}};
  for (const auto& c : cases) {
    vk_obj s = call(vk_chr, {vk_num(c.n)});
    // Stops the test on a wrong length, since the next check reads the first byte.
    ASSERT_EQ(s.len(), 1) << c.n;
    EXPECT_EQ(static_cast<unsigned char>(s.text()[0]), c.want) << c.n;
    EXPECT_EQ(s.block(), nullptr);  // the shared one-character table
  }
  EXPECT_RAISES(call(vk_chr, {str("A")}), kTypeError);
}

TEST_F(StringMethodTest, OrdTakesExactlyOneByte) {
  EXPECT_EQ(call(vk_ord, {str("A")}).num(), 65);
  // Bytes above 127 must come back unsigned: read as a signed char, 200 would turn into -56.
  EXPECT_EQ(call(vk_ord, {call(vk_chr, {vk_num(200)})}).num(), 200);
  // A zero byte is a character of length 1, so it is accepted where the empty string below is
  // refused.
  EXPECT_EQ(call(vk_ord, {str(std::string(1, '\0'))}).num(), 0);
  const char* message = "TypeError: ord() expected a character";
  EXPECT_RAISES(call(vk_ord, {str("")}), message);
  EXPECT_RAISES(call(vk_ord, {str("ab")}), message);
  EXPECT_RAISES(call(vk_ord, {vk_num(65)}), kTypeError);
}

}  // namespace
