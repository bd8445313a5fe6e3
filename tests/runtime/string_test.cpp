// String storage: owned blocks, shared substrings, formatting, search and
// the copy into zero-terminated buffers.
#include "runtime/string.h"

#include <cstring>
#include <string>

#include "runtime/gc.h"
#include "runtime/limits.h"
#include "support/vm_fixture.h"

namespace {

using StringTest = VmTest;

TEST_F(StringTest, AllocIsZeroFilledWithSpareZeroByte) {
  vk_obj s = vk_str_alloc(vm, 5);
  ASSERT_NE(s.block(), nullptr);
  EXPECT_EQ(s.block()->len, 5);
  EXPECT_EQ(s.len(), 5);
  EXPECT_EQ(s.text(), vk_block_chars(s.block()));
  // The loop runs to index 5 inclusive, one past the length, to cover the spare byte.
  for (int i = 0; i <= 5; i++) EXPECT_EQ(s.text()[i], 0) << i;
  // vk_str_alloc leaves registration to its caller, so the finished string is handed to the
  // collector here.
  vk_gc_adopt(vm, s);
}

TEST_F(StringTest, AllocRefusesLengthsBeyondTheLengthField) {
  int64_t live = vm->gc_live;
  // The first length is one more than an int32 can hold. A negative length is refused with the
  // same error, and in both cases the live count stays as it was.
  for (int64_t n : {int64_t{INT32_MAX} + 1, int64_t{-1}}) {
    EXPECT_EQ(raised_unsettled([&] { vk_str_alloc(vm, n); }), "RuntimeError: string too long")
        << n;
  }
  EXPECT_EQ(vm->gc_live, live);
}

TEST_F(StringTest, UnownedStringsPointAtTheirText) {
  // The array is static because unowned strings only point at their text, which has to outlive
  // them.
  static const char text[] = "abc";
  vk_obj lit = vk_str_lit(text);
  EXPECT_EQ(lit.block(), nullptr);
  EXPECT_EQ(lit.text(), text);
  EXPECT_EQ(lit.len(), 3);

  vk_obj span = vk_str_span(text + 1, 1);
  EXPECT_EQ(span.block(), nullptr);
  EXPECT_EQ(bytes(span), "b");

  vk_obj c = vk_str_char(vm, 0xff);
  EXPECT_EQ(c.block(), nullptr);
  // One-character strings point into a table in the vm, indexed by the byte as an unsigned value.
  // Each entry is followed by a zero byte, and byte 0 still makes a string of length 1.
  EXPECT_EQ(c.text(), vm->vk_chars[0xff]);
  EXPECT_EQ(bytes(c), "\xff");
  EXPECT_EQ(c.text()[1], 0);
  EXPECT_EQ(bytes(vk_str_char(vm, 0)), std::string(1, '\0'));
}

TEST_F(StringTest, CopyKeepsZeroBytes) {
  const std::string raw("a\0b\0", 4);
  vk_obj s = str(raw);
  EXPECT_EQ(bytes(s), raw);
  EXPECT_EQ(bytes(vk_str_slice(vm, s, 1, 4)), raw.substr(1));
  EXPECT_EQ(s.text()[4], 0);
}

TEST_F(StringTest, SliceBounds) {
  vk_obj s = str("hello");
  struct Case {
    int32_t a, b;
    // Negative bounds count from the end, so -3 in "hello" means 2. Bounds outside the string are
    // clamped: -100 becomes 0 and 100 becomes 5. A start at or past the end bound gives an empty
    // slice.
    const char* want;
  } cases[] = {
      {1, 3, "el"}, {-3, 5, "llo"}, {-100, 100, "hello"}, {3, 1, ""}, {0, -1, "hell"},
      {4, 2, ""},   {5, 5, ""},     {7, 9, ""},           {0, 0, ""}, {-2, -1, "l"},
  };
  for (const Case& c : cases) {
    vk_obj t = vk_str_slice(vm, s, c.a, c.b);
    EXPECT_EQ(bytes(t), c.want) << c.a << ":" << c.b;
    EXPECT_EQ(t.block(), s.block());
    // Even an empty slice stays within the parent's bytes.
    EXPECT_GE(t.text(), s.text());
    EXPECT_LE(t.text() + t.len(), s.text() + s.len());
  }
}

TEST_F(StringTest, SliceOfSliceSharesTheFirstBlock) {
  vk_obj s = str("abcdefgh");
  // The outer slice is "cdefg", and positions 1 to 3 of it are "de". The result refers straight to
  // the first string's block, with no link to the slice in between.
  vk_obj inner = vk_str_slice(vm, vk_str_slice(vm, s, 2, 7), 1, 3);
  EXPECT_EQ(bytes(inner), "de");
  EXPECT_EQ(inner.block(), s.block());
  EXPECT_RAISES(vk_str_slice(vm, vk_num(1), 0, 1), "TypeError: unexpected type");
}

TEST_F(StringTest, FormatMeasuresThenWritesExactly) {
  int64_t live = vm->gc_live;
  vk_obj s = vk_format(vm, "%ld|%f|%s", 42L, 0.5, "x");
  EXPECT_EQ(bytes(s), "42|0.500000|x");
  EXPECT_EQ(s.block()->len, s.len());
  EXPECT_EQ(s.text()[s.len()], 0);
  EXPECT_EQ(s.part()->mark, vm->gc_epoch);
  // Exactly one object is added: the measuring pass leaves nothing registered.
  EXPECT_EQ(vm->gc_live, live + 1);

  // The star takes the width 100000 from the arguments, so the result is far longer than its
  // format string. The 7 is padded on the left and must be the last character.
  vk_obj wide = vk_format(vm, "%*d", 100000, 7);
  EXPECT_EQ(wide.len(), 100000);
  EXPECT_EQ(wide.text()[99999], '7');
  EXPECT_EQ(bytes(vk_format(vm, "%s", "")), "");
}

TEST_F(StringTest, FormatRefusesWhatTheFormatterCannotProduce) {
  // The measuring pass fails (a wide character the "C" locale cannot
  // encode), as it does for results beyond the int range: nothing is made.
  int64_t live = vm->gc_live;
  EXPECT_EQ(raised_unsettled([&] { vk_format(vm, "%ls", L"\u00e9"); }),
            "RuntimeError: string too long");
  EXPECT_EQ(vm->gc_live, live);
}

TEST_F(StringTest, Search) {
  struct Case {
    std::string s, k;
    // An empty pattern matches at 0 even in an empty string. "aaab" and "xyxyz" need a restart
    // inside a partial match: skipping past the bytes already matched would miss the hits at 2.
    int32_t want;
  } cases[] = {
      {"", "", 0},
      {"abc", "", 0},
      {"ab", "abc", -1},
      {"hello", "lo", 3},
      {"hello", "he", 0},
      {"aaab", "ab", 2},
      {"abc", "c", 2},
      {"abc", "d", -1},
      {"abcab", "cab", 2},
      {"xyxyz", "xyz", 2},
      {std::string("a\0b", 3), std::string("\0b", 2), 1},
      {"abc", "abc", 0},
      {"abd", "abc", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_vk_str_search(str(c.s), str(c.k)), c.want) << c.s << " / " << c.k;
  }
  // Only the pattern's bytes count, not what lies beyond the string.
  vk_obj within = vk_str_slice(vm, str("abcd"), 0, 3);
  EXPECT_EQ(_vk_str_search(within, str("cd")), -1);
}

// A script's search is done in windows of VK_WORK_PIECE bytes: matches just
// before, across and after a window's border, patterns longer than a
// window, and searches from an offset are found where a plain search finds
// them.
TEST_F(StringTest, FindAgreesWithAPlainSearchAcrossItsPieces) {
  const int64_t piece = VK_WORK_PIECE;
  for (int64_t m : {int64_t{1}, int64_t{2}, int64_t{7}, int64_t{300}, piece, piece + 5}) {
    // The pattern is m - 1 times b and then c, laid into a text of b's. Many positions match until
    // the last byte, and the only full match is at the planted place.
    const std::string pattern = std::string(static_cast<size_t>(m - 1), 'b') + "c";
    // The first three offsets make the match end one byte before the first border, on it and one
    // byte after it.
    for (int64_t at : {int64_t{0}, piece - m - 1, piece - m, piece - m + 1, piece - 1, piece,
                       2 * piece - 3, 3 * piece}) {
      // Patterns about as long as a window or longer make some of these offsets negative; those do
      // not exist.
      if (at < 0) continue;
      std::string hay(static_cast<size_t>(4 * piece + m), 'b');
      hay.replace(static_cast<size_t>(at), static_cast<size_t>(m), pattern);
      const vk_obj h = s(hay);
      const vk_obj k = s(pattern);
      const auto want = static_cast<int32_t>(hay.find(pattern));
      EXPECT_EQ(vk_str_find(vm, h, k), want) << m << " at " << at;
      EXPECT_EQ(_vk_str_search(h, k), want) << m << " at " << at;
      vk_work_meter work(vm);
      // The start offset is inclusive: from one past the match nothing is left to find, from the
      // match itself it is found again.
      EXPECT_EQ(vk_str_find(work, h, k, want + 1), -1) << m << " at " << at;
      EXPECT_EQ(vk_str_find(work, h, k, want), want) << m << " at " << at;
    }
  }
  vk_work_meter work(vm);
  EXPECT_EQ(vk_str_find(work, s("abc"), s(""), 2), 2);
  // The match at 1 lies before the start offset, so the one at 4 is returned, counted from the
  // start of the string and not from the offset.
  EXPECT_EQ(vk_str_find(work, s("abcabc"), s("bc"), 2), 4);
  EXPECT_EQ(vk_str_find(work, s("abc"), s("abcd"), 0), -1);
}

TEST_F(StringTest, CstrLimits) {
  char buf[256];
  std::memset(buf, 'x', sizeof buf);
  // The size includes the terminator, so 255 characters are the most a 256-byte buffer takes.
  vk_cstr(vm, str(std::string(255, 'a')), buf, 256);
  EXPECT_EQ(std::strlen(buf), 255u);
  EXPECT_EQ(buf[255], 0);

  std::memset(buf, 'x', sizeof buf);
  vk_cstr(vm, str("ab"), buf, 256);
  EXPECT_STREQ(buf, "ab");
  // The whole rest of the buffer is cleared, not just the byte after the text.
  for (int i = 2; i < 256; i++) ASSERT_EQ(buf[i], 0) << i;

  std::memset(buf, 'x', sizeof buf);
  EXPECT_RAISES(vk_cstr(vm, str(std::string(256, 'a')), buf, 256),
                "TypeError: value too long");
  EXPECT_RAISES(vk_cstr(vm, vk_num(1), buf, 256), "TypeError: value not a string");
  EXPECT_RAISES(vk_cstr(vm, vk_none, buf, 256), "TypeError: value not a string");
  // Every check comes before the first write: after three refused calls the buffer still holds the
  // x's from memset.
  for (char c : buf) ASSERT_EQ(c, 'x');
}

}  // namespace
