// Arithmetic, bitwise and string operators, truth, comparison, text forms
// and the saturating truncations.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/vm_fixture.h"

namespace {

class OpsTest : public VmTest {
 protected:
  // vk_cmp promises more than a sign only in some cases: its size may be a tag, byte or length
  // difference. Most checks therefore reduce it to -1, 0 or 1.
  static int sign(int32_t r) { return (r > 0) - (r < 0); }
};

using binary_op = vk_obj (*)(vk_vm*, vk_obj, vk_obj);

// A routine to wrap where a test needs some function value; the tests look at the value's text,
// truth and identity.
vk_obj nothing(vk_vm*) { return vk_none; }

TEST_F(OpsTest, NumberText) {
  struct Case {
    double v;
    const char* text;
  };
  // Other numbers get six decimals, but one very close to a whole number prints as that number:
  // 2.0000001 is 1e-7 away and gives "2", while 0.0000015 is far enough from 0 to be printed,
  // rounded to 0.000002. Negative zero and NaN lose their sign.
  const Case cases[] = {
      {3.0, "3"},
      {-3.0, "-3"},
      {-2.5, "-2.500000"},
      {0.1, "0.100000"},
      {2.0000001, "2"},
      {0.0000001, "0"},
      {0.0000015, "0.000002"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {-1234567.0000004, "-1234567"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      // At 2^63 the truncation saturates; such numbers are whole and print
      // with all their digits.
      {0x1p63, "9223372036854775808"},
      {-0x1p63, "-9223372036854775808"},
      {-0x1p64, "-18446744073709551616"},
      {1e20, "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(vk_num(c.v)), c.text) << c.v;
}

TEST_F(OpsTest, TextOfOtherValues) {
  vk_obj t = s("as is");
  vk_obj same = vk_text(vm, t);
  // A string is its own text: the result points at the same bytes, and nothing is copied.
  EXPECT_EQ(same.text(), t.text());
  EXPECT_EQ(same.len(), t.len());
  EXPECT_EQ(text(vk_none), "None");

  // Rebuilds the expected text with the pointer cut to unsigned, so on a 64-bit host only the low
  // 32 bits of the address appear. Dictionaries, lists and functions show their own address, data
  // values the pointer they wrap.
  auto expected = [](const char* kind, const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "<%s 0x%x>", kind,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return std::string(buf);
  };
  vk_obj d = keep(vk_dict_new(vm));
  vk_obj l = list({});
  vk_obj f = keep(vk_fnc_native(vm, nothing));
  int word = 0;
  vk_obj data = keep(vk_data_new(vm, 3, &word));
  EXPECT_EQ(text(d), expected("dict", d.dict()));
  EXPECT_EQ(text(l), expected("list", l.list()));
  EXPECT_EQ(text(f), expected("fnc", f.fnc()));
  EXPECT_EQ(text(data), expected("data", &word));

  // The tag bits are replaced by 9, which belongs to no type. vk_text answers with a fallback
  // text, whereas vk_cmp raises for such a value.
  vk_obj odd{};
  odd.hi = (odd.hi & ~VK_TAG_MASK) | 9;
  EXPECT_EQ(text(odd), "<?>");
}

TEST_F(OpsTest, NumberArithmetic) {
  EXPECT_EQ(vk_add(vm, vk_num(1.5), vk_num(2)).num(), 3.5);
  EXPECT_EQ(vk_sub(vm, vk_num(1), vk_num(3)).num(), -2);
  EXPECT_EQ(vk_mul(vm, vk_num(2.5), vk_num(4)).num(), 10);
  EXPECT_EQ(vk_div(vm, vk_num(7), vk_num(2)).num(), 3.5);
  EXPECT_EQ(vk_pow(vm, vk_num(2), vk_num(10)).num(), 1024);
  EXPECT_EQ(vk_pow(vm, vk_num(4), vk_num(0.5)).num(), 2);
  EXPECT_RAISES(vk_div(vm, vk_num(1), vk_num(0)), "ZeroDivisionError: division by zero");
  // -0.0 compares equal to 0, so it is refused as a divisor as well.
  EXPECT_RAISES(vk_div(vm, vk_num(0), vk_num(-0.0)), "ZeroDivisionError: division by zero");
  // The wording follows the operands' values: 1.5 is not whole, so the error speaks of float
  // division, while 1 / 0 above gets the integer wording.
  EXPECT_RAISES(vk_div(vm, vk_num(1.5), vk_num(0)), "ZeroDivisionError: float division by zero");
  EXPECT_RAISES(vk_pow(vm, vk_num(0), vk_num(-1)),
                "ZeroDivisionError: 0.0 cannot be raised to a negative power");
  EXPECT_EQ(vk_div(vm, vk_num(1), vk_num(INFINITY)).num(), 0);
}

TEST_F(OpsTest, OperandTypesAreChecked) {
  struct Row {
    binary_op op;
    std::string symbol;
  };
  const Row rows[] = {
      {vk_sub, "-"},  {vk_div, "/"},          {vk_pow, "** or pow()"}, {vk_lsh, "<<"},
      {vk_rsh, ">>"}, {vk_bitwise_and, "&"}, {vk_bitwise_or, "|"},    {vk_bitwise_xor, "^"},
  };
  vk_obj one = vk_num(1);
  vk_obj t = s("1");
  // Each operator is tried with a bad left operand, a bad right one and two bad ones. Numbers are
  // named by value: 1 is reported as 'int' and 0.5 as 'float'.
  for (const Row& r : rows) {
    const std::string m = "TypeError: unsupported operand type(s) for " + r.symbol + ": ";
    EXPECT_RAISES(r.op(vm, t, one), m + "'str' and 'int'");
    EXPECT_RAISES(r.op(vm, vk_num(0.5), vk_none), m + "'float' and 'NoneType'");
    EXPECT_RAISES(r.op(vm, t, t), m + "'str' and 'str'");
  }
  // Remainder stays out of the table because a string on its left means formatting and raises a
  // message of its own.
  EXPECT_RAISES(vk_mod(vm, one, t), "TypeError: unsupported operand type(s) for %: 'int' and 'str'");
  EXPECT_RAISES(vk_mod(vm, t, one), "TypeError: string formatting with % is not supported yet");
  EXPECT_RAISES(vk_bitwise_not(vm, t), "TypeError: bad operand type for unary ~: 'str'");

  vk_obj l = list({one});
  vk_obj d = keep(vk_dict_new(vm));
  // For + the left operand picks the message: a string or a list says what it can be joined with,
  // any other type gets the general operand error.
  EXPECT_RAISES(vk_add(vm, t, one), "TypeError: can only concatenate str (not \"int\") to str");
  EXPECT_RAISES(vk_add(vm, l, one), "TypeError: can only concatenate list (not \"int\") to list");
  for (const auto& [a, type] : {std::pair{d, "dict"}, {vk_none, "NoneType"}}) {
    EXPECT_RAISES(vk_add(vm, a, one),
                  std::string("TypeError: unsupported operand type(s) for +: '") + type + "' and 'int'");
  }
  EXPECT_RAISES(vk_add(vm, d, d), "TypeError: unsupported operand type(s) for +: 'dict' and 'dict'");
  EXPECT_RAISES(vk_add(vm, t, l), "TypeError: can only concatenate str (not \"list\") to str");
  // A list times a number is refused with its own message, while a dictionary or None gets the
  // general one. Two strings fail because neither is a count.
  EXPECT_RAISES(vk_mul(vm, l, vk_num(2)), "TypeError: repetition of a list ([x] * n) is not supported yet");
  for (const auto& [a, type] : {std::pair{d, "dict"}, {vk_none, "NoneType"}}) {
    EXPECT_RAISES(vk_mul(vm, a, vk_num(2)),
                  std::string("TypeError: unsupported operand type(s) for *: '") + type + "' and 'int'");
  }
  EXPECT_RAISES(vk_mul(vm, t, t), "TypeError: can't multiply sequence by non-int of type 'str'");
}

TEST_F(OpsTest, StringConcatenation) {
  // The explicit length keeps the zero byte; a std::string made from the bare literal would stop
  // in front of it.
  vk_obj a = s(std::string("a\0", 2));
  vk_obj b = s("bc");
  vk_obj r = vk_add(vm, a, b);
  EXPECT_EQ(bytes(r), std::string("a\0bc", 4));
  EXPECT_NE(r.block(), nullptr);
  EXPECT_EQ(r.text()[4], '\0') << "fresh strings end in a zero byte";
  EXPECT_EQ(bytes(a), std::string("a\0", 2));
  EXPECT_EQ(bytes(vk_add(vm, s(""), s(""))), "");
  // The left operand is an unowned literal of length 0, so joining must not depend on either side
  // having a block.
  EXPECT_EQ(bytes(vk_add(vm, vk_str_lit(""), b)), "bc");

  // Lengths are summed in 64 bits and refused before anything is copied.
  static const char small[4] = "xyz";
  // The span claims 2147483647 bytes over a 4-byte array, so any read of its text would run off
  // the end. One byte more makes 2147483648, which no longer fits the 32-bit length.
  vk_obj huge = vk_str_span(small, INT32_MAX);
  EXPECT_RAISES(vk_add(vm, huge, vk_str_span(small, 1)),
                "RuntimeError: string too long");
}

TEST_F(OpsTest, StringRepetition) {
  struct Case {
    std::string text;
    double n;
    std::string result;
  };
  // The count is truncated toward zero, so 2.9 repeats twice. Zero, negative and NaN counts all
  // give the empty string.
  const Case cases[] = {
      {"ab", 3, "ababab"},
      {"ab", 2.9, "abab"},
      {"ab", 1, "ab"},
      {"ab", 0, ""},
      {"ab", -2, ""},
      {"ab", NAN, ""},
      {"", 5, ""},
      {std::string("\0x", 2), 2, std::string("\0x\0x", 4)},
      {"xyz", 7, "xyzxyzxyzxyzxyzxyzxyz"},
  };
  for (const Case& c : cases) {
    vk_obj t = s(c.text);
    // The count may stand on either side, so both orders are checked, and the operand's own bytes
    // must come through unchanged.
    EXPECT_EQ(bytes(vk_mul(vm, t, vk_num(c.n))), c.result) << c.text << " * " << c.n;
    EXPECT_EQ(bytes(vk_mul(vm, vk_num(c.n), t)), c.result) << c.n << " * " << c.text;
    EXPECT_EQ(bytes(t), c.text);
  }
  // A count past the longest string is refused, never cut down to it.
  for (double n : {1.5e9, 1e300, 2147483648.0, 4e9, double{INFINITY}}) {
    EXPECT_RAISES(vk_mul(vm, s("ab"), vk_num(n)), "RuntimeError: string too long");
  }
  // With a one-byte string, a count saturated to 2147483647 would give a length that is still
  // allowed, so the check has to see the uncut 4e9. An empty string stays empty for the same
  // count, as its product is 0.
  EXPECT_RAISES(vk_mul(vm, vk_num(4e9), s("x")), "RuntimeError: string too long");
  EXPECT_EQ(bytes(vk_mul(vm, s(""), vk_num(4e9))), "");
  // Past the pieces it is copied in, the copy stays whole repetitions.
  const std::string xyz = bytes(vk_mul(vm, s("xyz"), vk_num(100000)));
  ASSERT_EQ(xyz.size(), 300000u);
  for (size_t i = 0; i < xyz.size(); i += 3) ASSERT_EQ(xyz.compare(i, 3, "xyz"), 0) << i;
}

TEST_F(OpsTest, ListConcatenationMakesANewList) {
  vk_obj a = list({vk_num(1), vk_num(2)});
  vk_obj b = list({vk_num(3)});
  vk_obj r = vk_add(vm, a, b);
  ASSERT_EQ(r.tag(), VK_LIST);
  EXPECT_NE(r.list(), a.list());
  ASSERT_EQ(r.list()->len, 3);
  for (int32_t i = 0; i < 3; i++) EXPECT_EQ(r.list()->items[i].num(), i + 1);
  EXPECT_EQ(a.list()->len, 2);
  EXPECT_EQ(b.list()->len, 1);
  // With one list on both sides, the result must hold its items twice: 1, 2, 1, 2. The last item
  // is therefore 2.
  vk_obj twice = vk_add(vm, a, a);
  EXPECT_EQ(twice.list()->len, 4);
  EXPECT_EQ(twice.list()->items[3].num(), 2);
}

TEST_F(OpsTest, IntegerRemainder) {
  struct Case {
    double a, b, r;
  };
  // Both operands are truncated to 64-bit integers first, and the result takes the sign of the
  // dividend: -7.9 and 3.5 become -7 and 3, which gives -1 where Python's % would give a positive
  // result. 1e300 saturates to 9223372036854775807, whose last digit is the 7 expected for modulo
  // 10.
  for (Case c : {Case{7, 3, 1}, Case{-7, 3, -1}, Case{7, -3, 1}, Case{-7, -3, -1},
                 Case{7.9, 3, 1}, Case{-7.9, 3.5, -1}, Case{6, 3, 0}, Case{1e300, 10, 7}}) {
    EXPECT_EQ(vk_mod(vm, vk_num(c.a), vk_num(c.b)).num(), c.r) << c.a << " % " << c.b;
  }
  // An integer divisor of 0 is an error, named for a whole divisor as
  // Python names an int's; any number modulo -1 is 0, the most negative
  // integer too.
  EXPECT_RAISES(vk_mod(vm, vk_num(5), vk_num(0)), "ZeroDivisionError: integer modulo by zero");
  // The zero test comes after truncation: 0.9, -0.5 and NaN all become 0. As none of them is
  // whole, the error uses the float wording.
  for (double b : {0.9, -0.5, double{NAN}}) {
    EXPECT_RAISES(vk_mod(vm, vk_num(5), vk_num(b)), "ZeroDivisionError: float modulo") << b;
  }
  // In C++ this remainder is undefined for 64-bit integers, because the quotient 2^63 does not
  // fit, so the answer cannot come from a plain % on the truncated operands.
  EXPECT_EQ(vk_mod(vm, vk_num(-0x1p63), vk_num(-1)).num(), 0);
}

TEST_F(OpsTest, ShiftsAndBitwiseOperators) {
  struct Case {
    binary_op op;
    double a, b, r;
  };
  // Shift counts are taken modulo 64: 65 acts as 1, -1 as 63, and 68 as 4, so 256 >> 68 is 16.
  // Left shifts wrap into the sign bit, as 3 << 62 gives -2^62, and right shifts keep the sign.
  // Operands are truncated with saturation, so 1e300 becomes 2^63 - 1, and shifting that right by
  // 62 leaves 1.
  const Case cases[] = {
      {vk_lsh, 1, 3, 8},
      {vk_lsh, 1, 64, 1},
      {vk_lsh, 1, 65, 2},
      {vk_lsh, 1, -1, -0x1p63},
      {vk_lsh, 1, 63, -0x1p63},
      {vk_lsh, -8, 1, -16},
      {vk_lsh, -1, 63, -0x1p63},
      {vk_lsh, 3, 62, -0x1p62},
      {vk_rsh, -8, 1, -4},
      {vk_rsh, -1, 63, -1},
      {vk_rsh, 256, 68, 16},
      {vk_rsh, 1e300, 62, 1},
      {vk_bitwise_and, 5.7, 3, 1},
      {vk_bitwise_and, -1, 255, 255},
      {vk_bitwise_or, 6, 3, 7},
      {vk_bitwise_or, -8, 1, -7},
      {vk_bitwise_xor, 6, 3, 5},
      {vk_bitwise_xor, -1, 1, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.op(vm, vk_num(c.a), vk_num(c.b)).num(), c.r) << c.a << ", " << c.b;
  }
  EXPECT_EQ(vk_bitwise_not(vm, vk_num(0)).num(), -1);
  // -5.5 is truncated to -5, whose complement is 4.
  EXPECT_EQ(vk_bitwise_not(vm, vk_num(-5.5)).num(), 4);
}

TEST_F(OpsTest, Truth) {
  vk_obj full_dict = keep(vk_dict_new(vm));
  _vk_dict_store(vm, full_dict.dict(), vk_num(1), vk_num(0));
  vk_obj empty_dict = keep(vk_dict_new(vm));
  // Storing a key and deleting it leaves a dictionary that has been used but has no entries; truth
  // must follow the entries and not the table.
  _vk_dict_store(vm, empty_dict.dict(), vk_num(1), vk_num(0));
  _vk_dict_del(vm, empty_dict.dict(), vk_num(1));
  int word = 0;
  struct Case {
    vk_obj v;
    int truth;
  };
  // Truth of strings and lists goes by length, not content: one zero byte and a list holding None
  // are both true. NaN is true because it is not equal to 0, and a data value is true even around
  // a null pointer.
  const Case cases[] = {
      {vk_none, 0},
      {vk_num(0), 0},
      {vk_num(-0.0), 0},
      {vk_num(0.5), 1},
      {vk_num(NAN), 1},
      {s(""), 0},
      {s(std::string(1, '\0')), 1},
      {list({}), 0},
      {list({vk_none}), 1},
      {empty_dict, 0},
      {full_dict, 1},
      {keep(vk_fnc_native(vm, nothing)), 1},
      {keep(vk_data_new(vm, 0, nullptr)), 1},
      {keep(vk_data_new(vm, 0, &word)), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(vk_truth(vm, c.v), c.truth) << text(c.v);
}

TEST_F(OpsTest, ComparisonOrder) {
  vk_obj d = keep(vk_dict_new(vm));
  vk_obj f = keep(vk_fnc_native(vm, nothing));
  int word = 0;
  vk_obj data = keep(vk_data_new(vm, 0, &word));
  struct Case {
    vk_obj a, b;
    int sign;
  };
  // The first six rows chain the type order: none, number, string, dictionary, list, function,
  // data. NaN ties with any number, since it is neither less nor greater. Bytes compare unsigned,
  // so 0xff sorts after "a". Lists compare item by item and then by length, so [1] comes before
  // [1, 0].
  const Case cases[] = {
      {vk_none, vk_num(0), -1},
      {vk_num(0), s(""), -1},
      {s("z"), d, -1},
      {d, list({}), -1},
      {list({}), f, -1},
      {f, data, -1},
      {vk_none, vk_none, 0},
      {vk_num(2), vk_num(1), 1},
      {vk_num(-0.0), vk_num(0), 0},
      {vk_num(NAN), vk_num(5), 0},
      {vk_num(INFINITY), vk_num(INFINITY), 0},
      {s("ab"), s("abc"), -1},
      {s("abd"), s("abc"), 1},
      {s(""), s(""), 0},
      {s("\xff"), s("a"), 1},
      {s(std::string("a\0", 2)), s("a"), 1},
      {s(std::string("a\0b", 3)), s(std::string("a\0c", 3)), -1},
      {list({vk_num(1), vk_num(2)}), list({vk_num(1), vk_num(3)}), -1},
      {list({vk_num(1)}), list({vk_num(1), vk_num(0)}), -1},
      {list({vk_num(1), s("x")}), list({vk_num(1), s("x")}), 0},
      {list({vk_num(1)}), list({s("1")}), -1},
      {list({d}), list({d}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(vk_cmp(vm, c.a, c.b)), c.sign) << text(c.a) << " vs " << text(c.b);
    // Swapping the operands must flip the sign; a sort that got the same sign both ways would have
    // no order to follow.
    EXPECT_EQ(sign(vk_cmp(vm, c.b, c.a)), -c.sign) << text(c.b) << " vs " << text(c.a);
  }
  // Values of different types differ by their tags; differing bytes by
  // the bytes; prefixes by length.
  EXPECT_EQ(vk_cmp(vm, vk_none, list({})), VK_NONE - VK_LIST);
  EXPECT_EQ(vk_cmp(vm, s("ac"), s("aa")), 'c' - 'a');
  // "a" is a prefix of "abcd", so the result is the length difference, 1 - 4 = -3.
  EXPECT_EQ(vk_cmp(vm, s("a"), s("abcd")), -3);
}

TEST_F(OpsTest, IdentityComparisons) {
  vk_obj d1 = keep(vk_dict_new(vm));
  vk_obj d2 = keep(vk_dict_new(vm));
  vk_obj raw = d1;
  // Only the lo word changes; the value still refers to the table of d1, and that table is what
  // gets compared.
  raw = raw.with_lo(VK_DICT_RAW);
  EXPECT_EQ(vk_cmp(vm, d1, raw), 0) << "views of one table are the same dictionary";
  EXPECT_NE(vk_cmp(vm, d1, d2), 0);
  // Which of two separate dictionaries comes first is left open; the test asks only that both
  // directions agree.
  EXPECT_EQ(sign(vk_cmp(vm, d1, d2)), -sign(vk_cmp(vm, d2, d1)));

  vk_obj f1 = keep(vk_fnc_native(vm, nothing));
  vk_obj f2 = keep(vk_fnc_native(vm, nothing));
  EXPECT_EQ(vk_cmp(vm, f1, f1), 0);
  EXPECT_NE(vk_cmp(vm, f1, f2), 0) << "same routine, different function values";

  int a = 0, b = 0;
  vk_obj w1 = keep(vk_data_new(vm, 0, &a));
  vk_obj w2 = keep(vk_data_new(vm, 0, &a));
  vk_obj w3 = keep(vk_data_new(vm, 0, &b));
  EXPECT_EQ(vk_cmp(vm, w1, w2), 0) << "data compare by the wrapped pointer";
  EXPECT_NE(vk_cmp(vm, w1, w3), 0);

  // Nested lists compare by identity, not content.
  vk_obj inner = list({vk_num(1)});
  // Both outer lists hold the very same inner list, so they are equal. On the next line each list
  // call makes a separate inner list with equal content, and the outer lists differ.
  EXPECT_EQ(vk_cmp(vm, list({inner}), list({inner})), 0);
  EXPECT_NE(vk_cmp(vm, list({list({vk_num(1)})}), list({list({vk_num(1)})})), 0);

  vk_obj odd{};
  odd.hi = (odd.hi & ~VK_TAG_MASK) | 9;
  EXPECT_RAISES(vk_cmp(vm, odd, odd), "TypeError: '<' not supported between instances of 'object' and 'object'");
}

TEST_F(OpsTest, ListHoldingItselfComparesHashesAndIsFound) {
  vk_obj l = list({vk_num(1)});
  // The list now contains itself as item 1. Comparing or hashing by full descent would never end,
  // so nested lists have to be handled by identity.
  _vk_list_push(vm, l.list(), l);
  // The clone copies the item values, so its item 1 refers to l and not to the clone.
  vk_obj copy = keep(_vk_list_clone(vm, l));
  EXPECT_EQ(vk_cmp(vm, l, l), 0);
  EXPECT_EQ(vk_cmp(vm, l, copy), 0) << "both hold 1 and the same inner list";
  // Equal values must hash alike, or the lookup below, which stores under l and asks with the
  // copy, would miss the entry.
  EXPECT_EQ(vk_hash(vm, l), vk_hash(vm, copy));
  EXPECT_EQ(_vk_list_search(vm, l.list(), l), 1);

  vk_obj d = keep(vk_dict_new(vm));
  _vk_dict_store(vm, d.dict(), l, s("found"));
  EXPECT_EQ(bytes(_vk_dict_get(vm, d.dict(), copy)), "found");
}

TEST_F(OpsTest, TruncationsSaturate) {
  struct Case32 {
    double d;
    int32_t r;
  };
  // Converting an out-of-range double to an integer is undefined in C++, so the limits are tested
  // from both sides. 2147483647.9 truncates to a value that still fits, 2147483648.0 is the first
  // that does not, and NaN gives 0.
  for (Case32 c : {Case32{2.9, 2}, Case32{-2.9, -2}, Case32{NAN, 0}, Case32{1e300, INT32_MAX},
                   Case32{-1e300, INT32_MIN}, Case32{INFINITY, INT32_MAX},
                   Case32{2147483647.9, INT32_MAX}, Case32{-2147483648.9, INT32_MIN},
                   Case32{2147483648.0, INT32_MAX}, Case32{-2147483647.5, -2147483647}}) {
    EXPECT_EQ(vk_to_i32(c.d), c.r) << c.d;
  }
  struct Case64 {
    double d;
    int64_t r;
  };
  // 2^63 is one past INT64_MAX and saturates, while -2^63 is exactly INT64_MIN. 9007199254740993
  // is 2^53 + 1, which a double cannot hold: the literal is already rounded to ...992 before the
  // call.
  for (Case64 c : {Case64{-2.9, -2}, Case64{NAN, 0}, Case64{0x1p63, INT64_MAX},
                   Case64{-0x1p63, INT64_MIN}, Case64{-1e300, INT64_MIN},
                   Case64{-INFINITY, INT64_MIN}, Case64{0x1p62, int64_t{1} << 62},
                   Case64{9007199254740993.0, 9007199254740992}}) {
    EXPECT_EQ(vk_to_i64(c.d), c.r) << c.d;
  }
}

}  // namespace
