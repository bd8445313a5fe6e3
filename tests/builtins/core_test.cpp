// The core builtins, called through vk_call with argument lists as scripts
// call them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/vm_fixture.h"
#include "vm/module.h"

namespace {

// Pins down what native builtins do as a script sees it: the value returned, the error text
// raised, and whether the arguments are left as they were. Tests build values on the fixture's vm,
// pass them through call, and unwrap the answer with number or bytes before comparing. Many tests
// are a table of cases run through one loop, so a new case is usually a new row. The last test
// needs no vm: it compares the builtin table with the list macro it must match.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kMissing = "TypeError: a required argument is missing";
constexpr const char* kTypeError = "TypeError: unexpected type";

class CoreTest : public VmTest {
 protected:
  // A wrong tag is recorded as a failure and the result becomes NaN, which equals nothing, so the
  // caller's EXPECT_EQ fails too instead of comparing a number read out of another kind of value.
  double number(vk_obj v) {
    EXPECT_EQ(v.tag(), VK_NUMBER);
    return v.tag() == VK_NUMBER ? v.num() : kNaN;
  }
  // The dictionary is not passed to keep here. A test whose later calls may collect has to keep it
  // itself.
  vk_obj dict(std::initializer_list<std::pair<const char*, double>> entries) {
    vk_obj d = vk_dict_new(vm);
    for (const auto& [k, v] : entries) vk_set(vm, d, vk_str_lit(k), vk_num(v));
    return d;
  }
  // Output of f on standard output (print does not flush; the capture does).
  std::string printed(vk_native f, std::initializer_list<vk_obj> args) {
    testing::internal::CaptureStdout();
    vk_obj result = call(f, args);
    std::fflush(stdout);
    EXPECT_EQ(result.tag(), VK_NONE);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(CoreTest, PrintSeparatesBySpacesAndEndsWithLineFeed) {
  EXPECT_EQ(printed(vk_print, {}), "\n");
  EXPECT_EQ(printed(vk_print, {str("a"), vk_num(1), vk_none}), "a 1 None\n");
  // A number with a fraction prints with six decimals. The empty string still gets its separator,
  // hence the space before the line feed.
  EXPECT_EQ(printed(vk_print, {vk_num(-2.5), str("")}), "-2.500000 \n");
  // The length is given because a std::string made from the literal alone would end at the zero
  // byte. Print must go on past that byte: three bytes in, four out with the line feed.
  EXPECT_EQ(printed(vk_print, {str(std::string("x\0y", 3))}), std::string("x\0y\n", 4));
}

TEST_F(CoreTest, RangeForms) {
  struct Case {
    std::vector<double> args;
    std::vector<double> want;
  };
  // One argument is the stop, two are start and stop, three add the step: {2, 8, 3} gives 2 and 5.
  // No arguments, four arguments or a zero step give an empty list, not an error. Fractions are
  // cut off first, so a step of 0.5 counts as 0 and one of 1.9 as 1.
  const Case cases[] = {
      {{5}, {0, 1, 2, 3, 4}},
      {{5, 0, -2}, {5, 3, 1}},
      {{2, 8, 3}, {2, 5}},
      {{-2, 2}, {-2, -1, 0, 1}},
      {{3, 1}, {}},
      {{1, 5, 0}, {}},
      {{-3}, {}},
      {{}, {}},
      {{1, 2, 3, 4}, {}},
      {{2.9}, {0, 1}},
      {{0, 3, 0.5}, {}},
      {{0, 3, 1.9}, {0, 1, 2}},
      // Bounds past 32 bits count as far as they go; the distance between
      // the 64-bit extremes does not overflow.
      {{2147483645, 2147483648}, {2147483645, 2147483646, 2147483647}},
      {{2147483650, 2147483647, -1}, {2147483650, 2147483649, 2147483648}},
      {{2147483640, 2147483647, 5}, {2147483640, 2147483645}},
      {{-0x1p63, 0x1p63, 4e18},
       {-0x1p63, -0x1p63 + 4e18, -0x1p63 + 8e18, -0x1p63 + 12e18, -0x1p63 + 16e18}},
  };
  for (const Case& c : cases) {
    // vk_call takes the arguments as one list value, built here item by item because their number
    // differs from row to row.
    vk_obj args = vk_list_new(vm);
    for (double a : c.args) _vk_list_push(vm, args.list(), vk_num(a));
    vk_obj got = vk_call(vm, vk_fnc_native(vm, vk_range), args);
    EXPECT_EQ(numbers_of(got), c.want) << "range of " << c.args.size() << " arguments, first "
                                    << (c.args.empty() ? 0 : c.args[0]);
  }
}

TEST_F(CoreTest, RangeRefusesNonNumbersAndHugeLists) {
  // A string is refused as stop and as step alike, even when its text is a number.
  EXPECT_RAISES(call(vk_range, {str("3")}), kTypeError);
  EXPECT_RAISES(call(vk_range, {vk_num(1), str("2")}), kTypeError);
  EXPECT_RAISES(call(vk_range, {vk_num(1), vk_num(2), str("x")}), kTypeError);
  // More items than a list holds is refused, never cut down to fit.
  for (double stop : {2147483648.0, 3e9, 1e300}) {
    EXPECT_RAISES(call(vk_range, {vk_num(stop)}), "RuntimeError: list too long");
  }
  // The count is the distance between the bounds: from -3e9 to 3e9 is 6e9 items, twice what the
  // stop alone suggests.
  EXPECT_RAISES(call(vk_range, {vk_num(-3e9), vk_num(3e9)}), "RuntimeError: list too long");
}

TEST_F(CoreTest, MinMaxCompareArgumentsOnly) {
  EXPECT_EQ(number(call(vk_min, {vk_num(3), vk_num(1), vk_num(2)})), 1);
  EXPECT_EQ(number(call(vk_max, {vk_num(3), vk_num(7), vk_num(2)})), 7);
  EXPECT_EQ(bytes(call(vk_max, {str("b"), str("a")})), "b");
  // Different types order by tag: numbers below strings.
  EXPECT_EQ(number(call(vk_min, {vk_num(1), str("a")})), 1);
  EXPECT_EQ(bytes(call(vk_max, {vk_num(1), str("a")})), "a");
  // A single list is returned itself, not its smallest item.
  vk_obj l = list({vk_num(3), vk_num(1)});
  EXPECT_EQ(call(vk_min, {l}).list(), l.list());
  // With no argument there is no first candidate to return, so both raise.
  EXPECT_RAISES(call(vk_min), kMissing);
  EXPECT_RAISES(call(vk_max), kMissing);
}

TEST_F(CoreTest, MinMaxTiesKeepTheEarlierArgument) {
  // Two distinct lists with equal content, so that the pointer tells which one came back. A
  // candidate may be replaced only on a strict difference; a comparison that also accepts ties
  // would return second.
  vk_obj first = list({vk_num(1)});
  vk_obj second = list({vk_num(1)});
  EXPECT_EQ(call(vk_min, {first, second}).list(), first.list());
  EXPECT_EQ(call(vk_max, {first, second}).list(), first.list());
}

TEST_F(CoreTest, LenOfContainers) {
  EXPECT_EQ(number(call(vk_len_builtin, {str("abc")})), 3);
  EXPECT_EQ(number(call(vk_len_builtin, {list({vk_none, vk_none})})), 2);
  EXPECT_EQ(number(call(vk_len_builtin, {dict({{"a", 1}})})), 1);
  // Whole and fractional numbers share one tag, yet the text uses Python's type names: 5 is
  // reported as 'int'.
  EXPECT_RAISES(call(vk_len_builtin, {vk_num(5)}), "TypeError: object of type 'int' has no len()");
  EXPECT_RAISES(call(vk_len_builtin), kMissing);
}

TEST_F(CoreTest, CopyIsShallowAndIndependent) {
  vk_obj inner = list({});
  vk_obj src = list({vk_num(1), inner});
  vk_obj c = call(vk_copy, {src});
  ASSERT_EQ(c.tag(), VK_LIST);
  EXPECT_NE(c.list(), src.list());
  EXPECT_EQ(c.list()->items[1].list(), inner.list());
  // Setting at the key None appends. The copy grows to three items while the source stays at two,
  // which it would not do if both used the same item storage.
  vk_set(vm, c, vk_none, vk_num(2));
  EXPECT_EQ(src.list()->len, 2);
  EXPECT_EQ(c.list()->len, 3);
  EXPECT_RAISES(call(vk_copy, {vk_num(5)}), "TypeError: copy() takes a list or a dictionary, not 'int'");
  EXPECT_RAISES(call(vk_copy, {str("ab")}), "TypeError: copy() takes a list or a dictionary, not 'str'");
}

TEST_F(CoreTest, CopyOfAnyDictionaryKindIsPlainWithTheSameMeta) {
  vk_obj meta = vk_dict_new(vm);
  // The kind travels in the vk_obj value, which is why d is assigned again from with_lo. The
  // dictionary it points to holds the entries and the meta.
  for (int32_t kind : {VK_DICT_RAW, VK_DICT_PLAIN, VK_DICT_OBJECT}) {
    vk_obj d = dict({{"k", 1}});
    d.dict()->meta = meta;
    d = d.with_lo(kind);
    vk_obj c = call(vk_copy, {d});
    ASSERT_EQ(c.tag(), VK_DICT);
    EXPECT_EQ(c.kind(), VK_DICT_PLAIN) << "kind " << kind;
    EXPECT_NE(c.dict(), d.dict());
    EXPECT_EQ(c.dict()->meta.dict(), meta.dict());
    // Overwriting k in the copy must leave the source's 1 in place: the meta is shared by pointer,
    // the entries are not.
    vk_set(vm, c, vk_str_lit("k"), vk_num(2));
    EXPECT_EQ(number(_vk_dict_get(vm, d.dict(), vk_str_lit("k"))), 1);
  }
}

TEST_F(CoreTest, BindPassesSelfFirstAndReplacesAnEarlierSelf) {
  vk_obj len = vk_fnc_native(vm, vk_len_builtin);
  // The bound value carries "abcd" as its first argument, so a call with an empty list gives 4.
  // Binding m again swaps that self for "xy" rather than adding a second argument, and gives 2.
  vk_obj m = call(vk_bind, {len, str("abcd")});
  ASSERT_EQ(m.tag(), VK_FNC);
  EXPECT_NE(m.flags() & VK_FNC_BOUND, 0);
  EXPECT_EQ(number(vk_call(vm, m, list({}))), 4);
  vk_obj again = call(vk_bind, {m, str("xy")});
  EXPECT_EQ(number(vk_call(vm, again, list({}))), 2);
  // The original keeps its own flags and self.
  EXPECT_EQ(len.flags(), 0);
  EXPECT_EQ(number(vk_call(vm, m, list({}))), 4);
  EXPECT_RAISES(call(vk_bind, {vk_num(5), vk_num(1)}), kTypeError);
  EXPECT_RAISES(call(vk_bind, {len}), kMissing);
}

TEST_F(CoreTest, AssertTruncatesToAnInteger) {
  // The number is cut to an integer before it is tested, so 0.9 and -0.5 count as 0 and raise. NaN
  // raises as well, while 1e300 passes although no 64-bit integer can hold it.
  const struct {
    double x;
    bool raises;
  } cases[] = {{1, false}, {-1, false}, {1e300, false}, {0, true}, {0.9, true}, {-0.5, true}, {kNaN, true}};
  for (const auto& c : cases) {
    if (c.raises) {
      EXPECT_RAISES(call(vk_assert, {vk_num(c.x)}), "AssertionError") << c.x;
    } else {
      EXPECT_EQ(call(vk_assert, {vk_num(c.x)}).tag(), VK_NONE) << c.x;
    }
  }
  EXPECT_RAISES(call(vk_assert, {str("x")}), kTypeError);
}

TEST_F(CoreTest, NumberConvertsTextLikeTheCLibrary) {
  // A "." in the text selects floating point; other text is read as an integer whose base, when
  // none is given, follows from its prefix. So "1.5e3" is 1500 but "1e3" stops at the e and gives
  // 1, and "010" is 8 unless base 10 is passed. Reading ends at the first byte that does not fit,
  // and text without digits gives 0.
  const struct {
    std::string text;
    double base;  // < 0: no base argument
    double want;
  } cases[] = {
      {"42", -1, 42},
      {"3.5", -1, 3.5},
      {"0x10", -1, 16},
      {"0x1f", -1, 31},
      {"010", -1, 8},
      {"1e3", -1, 1},  // no ".": integer conversion
      {"1.5e3", -1, 1500},
      {"12abc", -1, 12},
      {"abc", -1, 0},
      {"", -1, 0},
      {"  -7", -1, -7},
      {"ff", 16, 255},
      {"010", 10, 10},
      {"101", 2, 5},
      {std::string("12\0.5", 5), -1, 12},  // the text ends at its first zero byte
      {std::string(29, '0') + "42", 10, 42},
      {std::string(31, '9'), 10, 9223372036854775807.0},  // 31 bytes: still converted
  };
  // The last two rows are 31 bytes long, the most number() accepts. Thirty-one nines exceed a
  // 64-bit integer, so the result saturates at the largest one, which becomes 2^63 as a double.
  for (const auto& c : cases) {
    vk_obj got =
        c.base < 0 ? call(vk_number, {str(c.text)}) : call(vk_number, {str(c.text), vk_num(c.base)});
    EXPECT_EQ(number(got), c.want) << '"' << c.text << '"';
  }
  // A number passes through unchanged; the base beside it has no effect.
  EXPECT_EQ(number(call(vk_number, {vk_num(2.25), vk_num(16)})), 2.25);
}

TEST_F(CoreTest, NumberRefusesOtherValues) {
  const char* message = "TypeError: number() takes a number or a text of at most 31 bytes";
  EXPECT_RAISES(call(vk_float, {vk_none}),
                "TypeError: float() argument must be a string or a real number, not 'NoneType'");
  // One byte past the limit. The text is refused whole, not cut to its first 31 bytes.
  EXPECT_RAISES(call(vk_number, {str(std::string(32, '1'))}), message);
  EXPECT_RAISES(call(vk_number, {vk_none}), message);
  EXPECT_RAISES(call(vk_number, {list({})}), message);
  EXPECT_RAISES(call(vk_number, {str("7"), str("10")}), kTypeError);
  // 1 and 37 lie just outside the bases 2 to 36 that C's strtol can read.
  EXPECT_RAISES(call(vk_number, {str("7"), vk_num(1)}), "ValueError: invalid base");
  EXPECT_RAISES(call(vk_number, {str("7"), vk_num(37)}), "ValueError: invalid base");
  EXPECT_RAISES(call(vk_number), kMissing);
}

TEST_F(CoreTest, IntAbsRound) {
  const double big = 9223372036854775807.0;  // 2^63, the saturated 64-bit value
  // int keeps a huge value as it is, while round saturates at 64 bits, so 1e300 gives two
  // different answers. Halves round away from zero, 2.5 to 3 and -0.5 to -1, where Python's round
  // would give 2 and 0. NaN rounds to 0, but int refuses it below.
  const struct {
    vk_native f;
    double x;
    double want;
  } cases[] = {
      {vk_int, 7.9, 7},      {vk_int, -2.7, -2},       {vk_int, 1e300, 1e300}, {vk_int, -1e300, -1e300},
      {vk_abs, -3, 3},          {vk_abs, 2.5, 2.5},   {vk_round, 2.5, 3},
      {vk_round, -2.5, -3},  {vk_round, -0.5, -1},     {vk_round, 0.49, 0},  {vk_round, 1.4999, 1},
      {vk_round, 7, 7},      {vk_round, 1e300, big},   {vk_round, kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(number(call(c.f, {vk_num(c.x)})), c.want) << c.x;
  EXPECT_RAISES(call(vk_int, {str("3.99")}), "ValueError: invalid literal for int() with base 10: '3.99'");
  EXPECT_RAISES(call(vk_int, {vk_num(kNaN)}), "ValueError: cannot convert float NaN to integer");
  EXPECT_EQ(number(call(vk_int, {str("ff"), vk_num(16)})), 255);
  // round and abs also take text: "-2.5" is read as -2.5 and rounds to -3, and "-0x10" is read as
  // -16.
  EXPECT_EQ(number(call(vk_round, {str("-2.5")})), -3);
  EXPECT_EQ(number(call(vk_abs, {str("-0x10")})), 16);
}

TEST_F(CoreTest, BoolIsTruth) {
  vk_obj f = vk_fnc_native(vm, vk_print);
  // Containers and strings are judged by length alone, so "0", a list holding None and a
  // dictionary holding 0 are true. NaN is true because it differs from 0, and -0.0 is false
  // because it equals 0.
  const struct {
    vk_obj v;
    double want;
  } cases[] = {{vk_none, 0},         {vk_num(0), 0},        {vk_num(-0.0), 0},    {str(""), 0},
               {list({}), 0},        {vk_dict_new(vm), 0},  {vk_num(kNaN), 1},    {vk_num(0.1), 1},
               {str("0"), 1},        {list({vk_none}), 1},  {dict({{"a", 0}}), 1}, {f, 1}};
  for (const auto& c : cases) EXPECT_EQ(number(call(vk_bool, {c.v})), c.want) << text(c.v);
}

TEST_F(CoreTest, IsTypeNames) {
  // Kept: the calls below register parts, and any registration may collect.
  vk_obj f = keep(vk_fnc_native(vm, vk_print));
  vk_obj m = keep(call(vk_bind, {f, vk_num(1)}));
  // The dictionary is kept first and its kind changed afterwards, in the value only. All three
  // kinds answer to "dict".
  vk_obj raw = keep(vk_dict_new(vm)).with_lo(VK_DICT_RAW);
  vk_obj obj = keep(vk_dict_new(vm)).with_lo(VK_DICT_OBJECT);
  const struct {
    vk_obj v;
    const char* matches;  // the one name that gives 1, or null
  } cases[] = {{s("s"), "string"}, {list({}), "list"}, {keep(vk_dict_new(vm)), "dict"}, {raw, "dict"},
               {obj, "dict"},       {vk_num(1), "number"}, {f, "fnc"}, {m, "method"}, {vk_none, nullptr}};
  const char* names[] = {"string", "list", "dict", "number", "fnc", "method"};
  // Trying each value against each name also shows that no value answers to two of them: m is a
  // "method" and not a "fnc" as well. None answers to none of the six.
  for (const auto& c : cases) {
    for (const char* name : names) {
      bool want = c.matches && std::strcmp(c.matches, name) == 0;
      EXPECT_EQ(number(call(vk_is_type, {c.v, vk_str_lit(name)})), want ? 1 : 0)
          << text(c.v) << " as " << name;
    }
  }
  EXPECT_RAISES(call(vk_is_type, {vk_num(1), str("none")}), "TypeError: istype() takes the name of a type: string, list, dict, number, fnc or method");
  // "numbers" begins with a valid name, so comparing only the length of "number" would accept it.
  EXPECT_RAISES(call(vk_is_type, {vk_num(1), str("numbers")}), "TypeError: istype() takes the name of a type: string, list, dict, number, fnc or method");
  EXPECT_RAISES(call(vk_is_type, {vk_num(1), vk_num(2)}), kTypeError);
  EXPECT_RAISES(call(vk_is_type, {vk_num(1)}), kMissing);
}

TEST_F(CoreTest, FpackGivesTheLittleEndianDouble) {
  // The explicit length keeps the zero bytes, at which the literal would otherwise end. With the
  // low byte first, sign and exponent come last.
  EXPECT_EQ(bytes(call(vk_fpack, {vk_num(1)})), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));
  EXPECT_EQ(bytes(call(vk_fpack, {vk_num(-2)})), std::string("\x00\x00\x00\x00\x00\x00\x00\xc0", 8));
  vk_obj packed = call(vk_fpack, {vk_num(0.1)});
  ASSERT_EQ(packed.len(), 8);
  double back;
  // The bytes are copied as they stand, so this holds on a little-endian host. 0.1 has no exact
  // binary form, and equality therefore needs all eight bytes right.
  std::memcpy(&back, packed.text(), 8);
  EXPECT_EQ(back, 0.1);
  EXPECT_RAISES(call(vk_fpack, {str("1")}), kTypeError);
}

TEST_F(CoreTest, MergeStoresEveryEntryOfTheSecond) {
  vk_obj a = dict({{"k", 1}, {"j", 5}});
  EXPECT_EQ(call(vk_merge, {a, vk_dict_new(vm)}).tag(), VK_NONE);
  EXPECT_EQ(a.dict()->len, 2);
  // k is overwritten, n is added and j is left alone, so two entries become three.
  call(vk_merge, {a, dict({{"k", 2}, {"n", 3}})});
  EXPECT_EQ(a.dict()->len, 3);
  EXPECT_EQ(number(vk_get(vm, a, vk_str_lit("k"))), 2);
  EXPECT_EQ(number(vk_get(vm, a, vk_str_lit("n"))), 3);
  EXPECT_EQ(number(vk_get(vm, a, vk_str_lit("j"))), 5);
  // Source and target are the same table here, so storing while walking it must neither add
  // entries nor lose any.
  call(vk_merge, {a, a});
  EXPECT_EQ(a.dict()->len, 3);
  EXPECT_EQ(number(vk_get(vm, a, vk_str_lit("k"))), 2);
}

TEST_F(CoreTest, MergeGrowsTheTargetAndRefusesNonDictionaries) {
  vk_obj a = vk_dict_new(vm);
  vk_obj b = vk_dict_new(vm);
  // Forty entries going into an empty dictionary. The values differ from the keys, so an entry
  // misplaced as the target grows shows up as a wrong value.
  for (int i = 0; i < 40; i++) vk_set(vm, b, vk_num(i), vk_num(i * 2));
  call(vk_merge, {a, b});
  ASSERT_EQ(a.dict()->len, 40);
  for (int i = 0; i < 40; i++) EXPECT_EQ(number(vk_get(vm, a, vk_num(i))), i * 2);
  EXPECT_RAISES(call(vk_merge, {a, list({})}), kTypeError);
  EXPECT_RAISES(call(vk_merge, {vk_num(1), b}), kTypeError);
  EXPECT_RAISES(call(vk_merge, {a}), kMissing);
}

// The table is the list of builtin names row for row, each name once.
TEST(BuiltinTable, HoldsTheListInOrder) {
  // ROW turns each entry of VK_BUILTINS into a pair, so a builtin added to the list is checked
  // without a change here.
  const std::vector<std::pair<std::string, vk_native>> rows = {
#define ROW(name, routine) {name, routine},
      VK_BUILTINS(ROW)
#undef ROW
  };
  // Must stop the test on failure: the loop indexes rows by table position and would read past the
  // vector if the table were longer.
  ASSERT_EQ(vk_builtin_count, static_cast<int32_t>(rows.size()));
  std::map<std::string, std::vector<vk_native>> routines;
  for (int32_t i = 0; i < vk_builtin_count; i++) {
    EXPECT_EQ(vk_builtin_table[i].name, rows[i].first) << "row " << i;
    EXPECT_EQ(vk_builtin_table[i].routine, rows[i].second) << "row " << i;
    // Routines are gathered under their name, so a name listed twice ends up with two and fails
    // the size check below.
    routines[rows[i].first].push_back(rows[i].second);
  }
  for (const auto& [name, bound] : routines) EXPECT_EQ(bound.size(), 1u) << name;
  // The loop shows only that table and list agree. These pairs are written out by hand, so a wrong
  // routine in the list itself is noticed for them.
  EXPECT_EQ(routines["exists"], std::vector<vk_native>{vk_exists});
  EXPECT_EQ(routines["number"], std::vector<vk_native>{vk_number});
  EXPECT_EQ(routines["float"], std::vector<vk_native>{vk_float});
  EXPECT_EQ(routines["import"], std::vector<vk_native>{vk_import_builtin});
  EXPECT_EQ(routines["exec"], std::vector<vk_native>{vk_exec_builtin});
}

}  // namespace
