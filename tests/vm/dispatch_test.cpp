// The dispatch loop: every instruction run from hand-assembled images,
// their fast paths against the generic operations, payload sizes and
// the errors they raise.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "asm_test.h"
#include "runtime/dict.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "support/child.h"

namespace {

using Load = std::function<void(ImageAsm&, int)>;

// A Load emits the code that puts one value into the register it is given. Tests combine Loads
// freely, because the value is fixed here and the register is chosen only when the image is
// assembled.
Load num(double d) {
  return [d](ImageAsm& a, int r) { a.number(r, d); };
}
// The lambda captures a copy of the string, so the Load stays usable after a temporary argument is
// gone.
Load text_of(const std::string& s) {
  return [s](ImageAsm& a, int r) { a.string(r, s); };
}
Load none() {
  return [](ImageAsm& a, int r) { a.op(VK_OP_NONE, r); };
}
// A list of numbers, built in the scratch registers 10 and up.
Load nums(std::vector<double> items) {
  // An empty vector emits just a LIST of zero registers. Two operands may both be lists: the first
  // LIST has already collected its items when the second Load overwrites the same scratch
  // registers.
  return [items](ImageAsm& a, int r) {
    for (size_t i = 0; i < items.size(); i++) a.number(10 + static_cast<int>(i), items[i]);
    a.op(VK_OP_LIST, r, 10, static_cast<int>(items.size()));
  };
}

class DispatchTest : public BothFormsTest {
 protected:
  // R[3] = op R[1] R[2], returned.
  vk_obj binary(int op, const Load& x, const Load& y) {
    ImageAsm a;
    // Sixteen registers cover the operands, the result and the scratch range 10 to 15, so a nums
    // operand can have at most six items.
    a.op(VK_OP_REGS, 16);
    x(a, 1);
    y(a, 2);
    a.op(op, 3, 1, 2).op(VK_OP_RETURN, 3);
    return run(a);
  }
  std::vector<double> numbers(vk_obj l) {
    std::vector<double> out;
    EXPECT_EQ(l.tag(), VK_LIST);
    if (l.tag() != VK_LIST) return out;
    for (int32_t i = 0; i < l.list()->len; i++) out.push_back(l.list()->items[i].num());
    return out;
  }
  vk_obj global(vk_obj g, const char* name) { return vk_get(vm, g, vk_str_lit(name)); }
};

TEST_P(DispatchTest, NumberOperators) {
  struct Case {
    int op;
    double x, y, want;
  };
  // Several rows pin a choice of semantics. MOD takes the sign of the dividend, so -7 mod 3 is -1
  // and not 2; a shift by 65 acts as a shift by 1; RSH keeps the sign, taking -8 to -4; and the
  // bit operators drop the fraction, so 5.7 & 3 is 5 & 3 = 1.
  const Case cases[] = {
      {VK_OP_ADD, 2, 3, 5},    {VK_OP_SUB, 2, 3, -1},    {VK_OP_MUL, 2, 3, 6},
      {VK_OP_DIV, 1, 4, 0.25}, {VK_OP_POW, 2, 10, 1024}, {VK_OP_MOD, -7, 3, -1},
      {VK_OP_LSH, 1, 65, 2},   {VK_OP_RSH, -8, 1, -4},   {VK_OP_BITAND, 5.7, 3, 1},
      {VK_OP_BITOR, 4, 1, 5},  {VK_OP_BITXOR, 6, 3, 5},
  };
  for (const Case& c : cases) {
    vk_obj r = binary(c.op, num(c.x), num(c.y));
    EXPECT_EQ(r.tag(), VK_NUMBER) << vk_opcode_name(c.op);
    EXPECT_EQ(r.num(), c.want) << vk_opcode_name(c.op);
  }
  // A zero divisor leaves the number path for the error.
  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 1).number(2, 0).op(VK_OP_DIV, 3, 1, 2); }),
            "ZeroDivisionError: division by zero");
  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 0).number(2, -1).op(VK_OP_POW, 3, 1, 2); }),
            "ZeroDivisionError: 0.0 cannot be raised to a negative power");

  ImageAsm a;
  // Flipping all bits of 0 gives -1 when read as a signed integer.
  a.op(VK_OP_REGS, 3).number(1, 0).op(VK_OP_BITNOT, 2, 1).op(VK_OP_RETURN, 2);
  EXPECT_EQ(run(a).num(), -1);
}

TEST_P(DispatchTest, OperatorsOnOtherValuesUseTheGenericOperations) {
  EXPECT_EQ(bytes(binary(VK_OP_ADD, text_of("ab"), text_of("cd"))), "abcd");
  EXPECT_EQ(bytes(binary(VK_OP_MUL, text_of("ab"), num(3))), "ababab");
  EXPECT_EQ(numbers(binary(VK_OP_ADD, nums({1}), nums({2, 3}))), (std::vector<double>{1, 2, 3}));

  EXPECT_EQ(error_of([](ImageAsm& a) { a.string(1, "a").number(2, 1).op(VK_OP_SUB, 3, 1, 2); }),
            "TypeError: unsupported operand type(s) for -: 'str' and 'int'");
  // ADD with a string on the left has its own wording, whereas SUB on the same operands gives the
  // general operand message.
  EXPECT_EQ(error_of([](ImageAsm& a) { a.string(1, "a").number(2, 1).op(VK_OP_ADD, 3, 1, 2); }),
            "TypeError: can only concatenate str (not \"int\") to str");
  EXPECT_EQ(error_of([](ImageAsm& a) { a.op(VK_OP_NONE, 1).op(VK_OP_BITNOT, 3, 1); }),
            "TypeError: bad operand type for unary ~: 'NoneType'");
}

TEST_P(DispatchTest, FailedOperationLeavesItsDestinationAlone) {
  ImageAsm a;
  a.op(VK_OP_REGS, 4).number(3, 42).setjmp("handler");
  // If SUB came back normally, the NONE behind it would clear R[3]. Returning 42 therefore shows
  // both that the destination was not written and that the raise left this code at once.
  a.string(1, "a").number(2, 1).op(VK_OP_SUB, 3, 1, 2).op(VK_OP_NONE, 3);
  a.label("handler").op(VK_OP_RETURN, 3);
  EXPECT_EQ(run(a).num(), 42);
}

TEST_P(DispatchTest, Comparisons) {
  const double nan = std::nan("");
  struct Case {
    int op;
    Load x, y;
    double want;
  };
  // For numbers CMP yields only the sign: 1 against 2.5 gives -1 and 7 against 2 gives 1, not 5.
  // NaN is neither below nor above 5, so CMP gives 0 and EQ holds, unlike equality in IEEE
  // arithmetic. A case that fails is named by its index in this table.
  const Case cases[] = {
      // CMP keeps vk_cmp's own value: tag difference, byte difference, length difference.
      {VK_OP_CMP, none(), nums({}), -4},
      {VK_OP_CMP, text_of("a"), text_of("c"), -2},
      {VK_OP_CMP, text_of("ab"), text_of("abc"), -1},
      {VK_OP_CMP, num(1), num(2.5), -1},
      {VK_OP_CMP, num(7), num(2), 1},
      {VK_OP_CMP, num(nan), num(5), 0},
      {VK_OP_EQ, num(nan), num(5), 1},
      {VK_OP_LT, none(), num(0), 1},
      {VK_OP_EQ, nums({1, 2}), nums({1, 2}), 1},
      {VK_OP_NE, nums({1, 2}), nums({1, 3}), 1},
      {VK_OP_NE, num(1), num(1), 0},
      {VK_OP_LE, num(2), num(2), 1},
      {VK_OP_LT, num(2), num(2), 0},
      {VK_OP_LE, num(3), num(2), 0},
      {VK_OP_LT, text_of("ab"), text_of("b"), 1},
      {VK_OP_EQ, text_of("ab"), text_of("ab"), 1},
      // Equality of strings by bytes, at every length, and of values of
      // different kinds: never equal.
      {VK_OP_EQ, text_of("ab"), text_of("abc"), 0},
      {VK_OP_EQ, text_of("ab"), text_of("ac"), 0},
      {VK_OP_NE, text_of("ab"), text_of("ac"), 1},
      {VK_OP_EQ, text_of(""), text_of(""), 1},
      {VK_OP_EQ, text_of(std::string(300, 'x')), text_of(std::string(300, 'x')), 1},
      {VK_OP_NE, text_of(std::string(299, 'x') + "y"), text_of(std::string(300, 'x')), 1},
      {VK_OP_EQ, text_of("1"), num(1), 0},
      {VK_OP_NE, none(), num(0), 1},
      {VK_OP_EQ, none(), none(), 1},
      {VK_OP_EQ, nums({}), none(), 0},
  };
  for (const Case& c : cases) {
    vk_obj r = binary(c.op, c.x, c.y);
    EXPECT_EQ(r.tag(), VK_NUMBER);
    // c is a reference into the array, so its address minus the array's start is the index of the
    // case.
    EXPECT_EQ(r.num(), c.want) << vk_opcode_name(c.op) << " case " << (&c - cases);
  }
}

TEST_P(DispatchTest, GetReadsListsDictionariesAndStrings) {
  vk_obj g = keep(vk_dict_new(vm));
  vk_obj meta = keep(vk_dict_new(vm));
  vk_set(vm, meta, vk_str_lit("inherited"), vk_num(8));
  vk_obj d = keep(vk_dict_new(vm));
  vk_set(vm, d, vk_str_lit("own"), vk_num(7));
  d.dict()->meta = meta;
  vk_set(vm, g, vk_str_lit("d"), d);
  vk_obj obj = d;
  // Only the kind in this handle changes. obj and d still refer to one dictionary, which is why
  // "own" reads as 7 through either of them.
  obj = obj.with_lo(VK_DICT_OBJECT);
  vk_set(vm, g, vk_str_lit("obj"), obj);

  struct Case {
    Load container, key;
    double want;
  };
  auto global = [](const char* name) {
    // One register serves twice: it holds the name until GGET replaces it with the value found
    // under that name.
    return [name](ImageAsm& a, int r) { a.string(r, name).op(VK_OP_GGET, r, r); };
  };
  // Index -1 counts from the end and reaches the third item, and 2.9 is cut down to 2 and reaches
  // the same one. The key "inherited" is absent from d itself, so reading 8 shows that GET goes on
  // into the meta dictionary.
  const Case cases[] = {
      {nums({10, 20, 30}), num(0), 10},       {nums({10, 20, 30}), num(-1), 30},
      {nums({10, 20, 30}), num(2.9), 30},     {global("d"), text_of("own"), 7},
      {global("d"), text_of("inherited"), 8}, {global("obj"), text_of("own"), 7},
  };
  for (const Case& c : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 16);
    c.container(a, 1);
    c.key(a, 2);
    a.op(VK_OP_GET, 3, 1, 2).op(VK_OP_RETURN, 3);
    vk_obj r = run(a, g);
    EXPECT_EQ(r.tag(), VK_NUMBER) << "case " << (&c - cases);
    EXPECT_EQ(r.num(), c.want) << "case " << (&c - cases);
  }
  // A string indexed by a number gives a string of one character.
  EXPECT_EQ(bytes(binary(VK_OP_GET, text_of("abc"), num(1))), "b");
}

TEST_P(DispatchTest, GetErrors) {
  auto get = [this](const Load& container, const Load& key) {
    // The 16 passed after the body replaces error_of's default of 8 registers, because nums builds
    // its items from register 10 up.
    return error_of(
        [&](ImageAsm& a) {
          container(a, 1);
          key(a, 2);
          a.op(VK_OP_GET, 3, 1, 2);
        },
        16);
  };
  // Three items accept indices from -3 to 2, so 3 and -4 are the first ones outside at either end.
  EXPECT_EQ(get(nums({1, 2, 3}), num(3)), "IndexError: list index out of range");
  EXPECT_EQ(get(nums({1, 2, 3}), num(-4)), "IndexError: list index out of range");
  EXPECT_EQ(get(text_of("abc"), num(3)), "IndexError: string index out of range");
  EXPECT_EQ(get([](ImageAsm& a, int r) { a.op(VK_OP_DICT, r, 0, 0); }, text_of("nope")),
            "KeyError: 'nope'");
  EXPECT_EQ(get(num(1), num(0)), "TypeError: 'int' object is not subscriptable");
}

TEST_P(DispatchTest, SetStoresIntoContainers) {
  vk_obj g = keep(vk_dict_new(vm));
  ImageAsm a;
  // SET takes container, key and value in that order: this one stores 5 under "k" in the
  // dictionary of R[1].
  a.op(VK_OP_REGS, 16).op(VK_OP_DICT, 1, 0, 0).string(2, "k").number(3, 5).op(VK_OP_SET, 1, 2, 3);
  a.string(4, "d").op(VK_OP_GSET, 4, 1);
  // R[5] starts as the list {1, 2}; storing R[3] at index 1 turns it into {1, 5}.
  a.number(10, 1).number(11, 2).op(VK_OP_LIST, 5, 10, 2).number(6, 1).op(VK_OP_SET, 5, 6, 3);
  a.op(VK_OP_RETURN, 5);
  vk_obj l = run(a, g);
  EXPECT_EQ(numbers(l), (std::vector<double>{1, 5}));
  EXPECT_EQ(vk_get(vm, global(g, "d"), vk_str_lit("k")).num(), 5);

  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 1).op(VK_OP_SET, 1, 1, 1); }),
            "TypeError: 'int' object does not support item assignment");
  // The list is built from zero registers, so even index 0 is outside it. Storing by number does
  // not append, as storing by a None key does in IterTest.
  EXPECT_EQ(
      error_of([](ImageAsm& a) { a.number(2, 0).op(VK_OP_LIST, 1, 2, 0).op(VK_OP_SET, 1, 2, 2); }),
      "IndexError: list assignment index out of range");
}

TEST_P(DispatchTest, NumberPayloadIsThreeWords) {
  ImageAsm a;
  a.op(VK_OP_REGS, 2).number(1, 2.5).op(VK_OP_RETURN, 1);
  std::string image = a.bytes();
  // Five words of four bytes: REGS, NUMBER with its two payload words, and RETURN.
  ASSERT_EQ(image.size(), 20u);
  // The explicit length is needed because the expected bytes contain zeros, at which the plain
  // char pointer constructor would stop.
  EXPECT_EQ(image.substr(4, 4), std::string("\x0b\x01\x00\x00", 4));
  vk_obj r = run(a);
  EXPECT_EQ(r.tag(), VK_NUMBER);
  EXPECT_EQ(r.num(), 2.5);
}

TEST_P(DispatchTest, StringPayloadSizesAndSharedStorage) {
  struct Case {
    std::string s;
    size_t words;
  };
  // The count includes the STRING word itself. The payload takes length / 4 + 1 words, so at least
  // one zero byte follows the text: "abc" fits in one payload word, "abcd" needs a second one just
  // for its zero, and the empty string still has one. The last case shows that a zero inside the
  // text does not end it.
  const Case cases[] = {
      {"", 2}, {"abc", 2}, {"abcd", 3}, {"abcde", 3}, {std::string("a\0b", 3), 2}};
  for (const Case& c : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 2).string(1, c.s).op(VK_OP_RETURN, 1);
    std::string image = a.bytes();
    // The two extra words are REGS and RETURN.
    ASSERT_EQ(image.size(), 4 * (c.words + 2)) << "length " << c.s.size();
    vk_obj r = run(a);
    EXPECT_EQ(bytes(r), c.s);
    // A view of the image: its block holds the whole image, the text starts
    // after the REGS and STRING words.
    ASSERT_NE(r.block(), nullptr);
    EXPECT_EQ(r.block()->len, static_cast<int32_t>(image.size()));
    EXPECT_EQ(r.text(), vk_block_chars(r.block()) + 8);
  }
}

TEST_P(DispatchTest, GlobalsFallBackToBuiltins) {
  vk_obj g = keep(vk_dict_new(vm));
  vk_obj meta = keep(vk_dict_new(vm));
  vk_set(vm, meta, vk_str_lit("only_in_meta"), vk_num(1));
  g.dict()->meta = meta;
  vk_set(vm, g, vk_str_lit("BUILTINS"), vk_num(3));  // shadows the builtin of that name
  vk_set(vm, g, vk_num(1), vk_str_lit("one"));       // any key can name a global

  ImageAsm a;
  a.op(VK_OP_REGS, 8).string(1, "x").number(2, 4).op(VK_OP_GSET, 1, 2);
  a.op(VK_OP_GGET, 3, 1);                        // from the globals
  a.string(4, "MODULES").op(VK_OP_GGET, 4, 4);   // from BUILTINS
  a.string(5, "BUILTINS").op(VK_OP_GGET, 5, 5);  // the global wins
  a.number(6, 1).op(VK_OP_GGET, 6, 6);
  // Gathers R[3] to R[6], the results of the four reads, in the order in which they were made.
  a.op(VK_OP_LIST, 0, 3, 4).op(VK_OP_RETURN, 0);
  vk_obj r = run(a, g);
  ASSERT_EQ(r.tag(), VK_LIST);
  EXPECT_EQ(r.list()->items[0].num(), 4);
  EXPECT_EQ(vk_cmp(vm, r.list()->items[1], vm->modules), 0);
  EXPECT_EQ(r.list()->items[2].num(), 3);
  EXPECT_EQ(bytes(r.list()->items[3]), "one");
  EXPECT_EQ(global(g, "x").num(), 4);
  EXPECT_EQ(vk_has(vm, vm->builtins, vk_str_lit("x")).num(), 0);  // GSET never writes BUILTINS

  // A name only in the globals' meta chain is not a global.
  EXPECT_EQ(error_of([](ImageAsm& a) { a.string(1, "only_in_meta").op(VK_OP_GGET, 1, 1); }),
            "NameError: name 'only_in_meta' is not defined");
  EXPECT_EQ(error_of([](ImageAsm& a) { a.string(1, "nosuch").op(VK_OP_GGET, 1, 1); }),
            "NameError: name 'nosuch' is not defined");
}

TEST_P(DispatchTest, MoveNoneAndPass) {
  ImageAsm a;
  // R[1] is cleared after the MOVE, so finding 4 in R[2] shows that the value was copied and does
  // not follow later changes of its source.
  a.op(VK_OP_REGS, 3).number(1, 4).op(VK_OP_MOVE, 2, 1).op(VK_OP_PASS).op(VK_OP_NONE, 1);
  a.op(VK_OP_LIST, 0, 1, 2).op(VK_OP_RETURN, 0);
  vk_obj r = run(a);
  ASSERT_EQ(r.tag(), VK_LIST);
  ASSERT_EQ(r.list()->len, 2);
  EXPECT_EQ(r.list()->items[0].tag(), VK_NONE);
  EXPECT_EQ(r.list()->items[1].num(), 4);
}

TEST_P(DispatchTest, DefMakesAFunctionOverItsBodyAndSkipsIt) {
  vk_obj g = keep(vk_dict_new(vm));
  ImageAsm a;
  // The offset counts from the DEF word itself: one word for DEF and four for the body make 5,
  // which lands on the NUMBER after the body's EOF.
  a.op(VK_OP_REGS, 6).op(VK_OP_DEF, 1, 0, 5);
  a.op(VK_OP_REGS, 1).op(VK_OP_NONE, 0).op(VK_OP_RETURN, 0).op(VK_OP_EOF);
  a.number(2, 9);  // runs only if execution resumed right after the body
  // R[3] is given a number first, so the None found there later must have been stored by the call.
  a.number(3, 1).op(VK_OP_PARAMS, 4, 0, 0).op(VK_OP_CALL, 3, 1, 4);
  a.op(VK_OP_LIST, 0, 1, 3).op(VK_OP_RETURN, 0);
  vk_obj r = run(a, g);
  ASSERT_EQ(r.tag(), VK_LIST);
  vk_obj fn = r.list()->items[0];
  ASSERT_EQ(fn.tag(), VK_FNC);
  EXPECT_EQ(fn.flags(), VK_FNC_BYTECODE);
  // Four body words of four bytes; the DEF word is not part of the function's code.
  EXPECT_EQ(fn.fnc()->code.len(), 16);
  EXPECT_EQ(fn.fnc()->code.text()[0], VK_OP_REGS);
  EXPECT_EQ(vk_cmp(vm, fn.fnc()->globals, g), 0);
  EXPECT_EQ(r.list()->items[1].num(), 9);
  EXPECT_EQ(r.list()->items[2].tag(), VK_NONE);  // what the function returned
}

TEST_P(DispatchTest, JumpForwardAndBack) {
  // Counts r1 up to 3 with a backward jump of 4 words (bc = 0xFFFC).
  ImageAsm a;
  a.op(VK_OP_REGS, 5).number(1, 0).number(2, 1).number(3, 3);
  // IF steps over the following word when its register is true. While R[1] is below 3 the jump to
  // "end" is skipped and the backward jump runs; once R[1] reaches 3 the jump to "end" is taken.
  a.label("top").op(VK_OP_ADD, 1, 1, 2).op(VK_OP_LT, 4, 1, 3).op(VK_OP_IF, 4).jump("end");
  // Read as a signed 16-bit number, 0xFFFC is -4. Offsets count from the jump's own word, so from
  // word 14 it leads to word 10, the ADD at "top".
  a.op(VK_OP_JUMP, 0, 0xFF, 0xFC);
  a.label("end").op(VK_OP_RETURN, 1);
  std::string image = a.bytes();
  // REGS and three NUMBERs fill words 0 to 9, and ADD, LT and IF words 10 to 12, so the forward
  // jump is word 13. Its offset of 2 leads to word 15, the RETURN.
  EXPECT_EQ(image.substr(4 * 13, 4), std::string("\x12\x00\x00\x02", 4));  // the forward jump
  EXPECT_EQ(run(a).num(), 3);
}

TEST_P(DispatchTest, ConditionalsFollowTruth) {
  struct Case {
    Load value;
    bool truth;
  };
  // Negative zero is false like zero, while NaN is true. A list is judged by its length and not by
  // its items, so {0} is true.
  const Case cases[] = {
      {num(0), false},      {num(-0.0), false},
      {num(1), true},       {num(std::nan("")), true},
      {text_of(""), false}, {text_of("x"), true},
      {none(), false},      {nums({}), false},
      {nums({0}), true},    {[](ImageAsm& a, int r) { a.op(VK_OP_DICT, r, 0, 0); }, false},
  };
  for (const Case& c : cases) {
    // r2: IF skipped the jump; r3: IFN skipped the jump; r4: NOT.
    ImageAsm a;
    a.op(VK_OP_REGS, 16);
    c.value(a, 1);
    a.number(2, 0).number(3, 0);
    // IF and IFN skip a single word, but a NUMBER takes three. The skipped word is therefore a
    // jump, and the jump, when taken, passes over the whole NUMBER.
    a.op(VK_OP_IF, 1).jump("after_if").number(2, 1).label("after_if");
    a.op(VK_OP_IFN, 1).jump("after_ifn").number(3, 1).label("after_ifn");
    a.op(VK_OP_NOT, 4, 1).op(VK_OP_LIST, 0, 2, 3).op(VK_OP_RETURN, 0);
    double t = c.truth ? 1 : 0;
    // A true value must give {1, 0, 0} and a false one {0, 1, 1}: IFN and NOT are both the
    // opposite of IF.
    EXPECT_EQ(numbers(run(a)), (std::vector<double>{t, 1 - t, 1 - t})) << "case " << (&c - cases);
  }
}

TEST_P(DispatchTest, DebugPrintsRegisterNumberAndValue) {
  // DEBUG prints instead of returning something, so the image runs in a child process whose output
  // can be compared. The number comes out with six decimals.
  ChildResult r = run_in_child([this] {
    ImageAsm a;
    a.op(VK_OP_REGS, 4)
        .string(3, "hi")
        .op(VK_OP_DEBUG, 3)
        .number(1, 2.5)
        .op(VK_OP_DEBUG, 1)
        .op(VK_OP_EOF);
    run(a);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "DEBUG: 3 hi\nDEBUG: 1 2.500000\n");
}

TEST_P(DispatchTest, DictAndListConstructors) {
  ImageAsm a;
  a.op(VK_OP_REGS, 16).string(1, "a").number(2, 1).string(3, "b").number(4, 2);
  // DICT reads consecutive registers as key and value pairs: four from R[1] give a: 1 and b: 2.
  // With a count of three, "b" is left without a value.
  a.op(VK_OP_DICT, 5, 1, 4).op(VK_OP_DICT, 6, 0, 0).op(VK_OP_DICT, 7, 1, 3);
  // The first list takes R[2] to R[4], that is 1, "b" and 2. A count of zero gives an empty list
  // whatever the start register holds.
  a.op(VK_OP_LIST, 8, 2, 3).op(VK_OP_LIST, 9, 1, 0);
  // Collects the five containers from R[5] to R[9], so the indices checked below follow the order
  // of construction.
  a.op(VK_OP_LIST, 0, 5, 5).op(VK_OP_RETURN, 0);
  vk_obj r = run(a);
  ASSERT_EQ(r.tag(), VK_LIST);
  vk_obj* items = r.list()->items;
  ASSERT_EQ(items[0].tag(), VK_DICT);
  EXPECT_EQ(items[0].kind(), VK_DICT_PLAIN);
  EXPECT_EQ(vk_len(vm, items[0]).num(), 2);
  EXPECT_EQ(vk_get(vm, items[0], vk_str_lit("a")).num(), 1);
  EXPECT_EQ(vk_get(vm, items[0], vk_str_lit("b")).num(), 2);
  EXPECT_EQ(vk_len(vm, items[1]).num(), 0);
  EXPECT_EQ(vk_len(vm, items[2]).num(), 1);  // an odd count drops the last register
  ASSERT_EQ(items[3].tag(), VK_LIST);
  EXPECT_EQ(items[3].list()->len, 3);
  EXPECT_EQ(items[3].list()->items[0].num(), 1);
  EXPECT_EQ(bytes(items[3].list()->items[1]), "b");
  EXPECT_EQ(items[4].list()->len, 0);
}

TEST_P(DispatchTest, Len) {
  auto len = [this](const Load& v) {
    ImageAsm a;
    a.op(VK_OP_REGS, 16);
    v(a, 1);
    a.op(VK_OP_LEN, 2, 1).op(VK_OP_RETURN, 2);
    return run(a).num();
  };
  EXPECT_EQ(len(nums({1, 2, 3})), 3);
  EXPECT_EQ(len(nums({})), 0);
  EXPECT_EQ(len(text_of("abcd")), 4);
  // Two registers form one pair, the key 1 with the value 2, so the length counts pairs and not
  // registers.
  EXPECT_EQ(len([](ImageAsm& a, int r) { a.number(10, 1).number(11, 2).op(VK_OP_DICT, r, 10, 2); }),
            1);
  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 5).op(VK_OP_LEN, 2, 1); }),
            "TypeError: object of type 'int' has no len()");
}

TEST_P(DispatchTest, ParamsRefillsTheArgumentListOfTheDepth) {
  ImageAsm a;
  a.op(VK_OP_REGS, 8).number(1, 1).number(2, 2).number(3, 3);
  // The second PARAMS empties and refills the list that R[5] already refers to, so afterwards R[5]
  // and R[6] both show {3}. Code that still needs the earlier arguments has to use them before the
  // next PARAMS at the same depth.
  a.op(VK_OP_PARAMS, 5, 1, 2).op(VK_OP_PARAMS, 6, 3, 1).op(VK_OP_LIST, 0, 5, 2).op(VK_OP_RETURN, 0);
  vk_obj r = run(a);
  ASSERT_EQ(r.tag(), VK_LIST);
  vk_obj first = r.list()->items[0], second = r.list()->items[1];
  // The module frame runs at depth 1: both are that depth's one list.
  vk_obj depth_list = vm->param_lists[1];
  EXPECT_EQ(first.list(), depth_list.list());
  EXPECT_EQ(second.list(), depth_list.list());
  EXPECT_EQ(numbers(second), (std::vector<double>{3}));
}

TEST_P(DispatchTest, IgetKeepsTheDefaultWhenNothingIsFound) {
  vk_obj g = keep(vk_dict_new(vm));
  vk_obj meta = keep(vk_dict_new(vm));
  vk_set(vm, meta, vk_str_lit("k"), vk_num(1));
  vk_obj d = keep(vk_dict_new(vm));
  d.dict()->meta = meta;
  vk_set(vm, g, vk_str_lit("meta_only"), d);

  struct Case {
    Load container, key;
    double want;
  };
  auto dict_k = [](double v) {
    return [v](ImageAsm& a, int r) { a.string(10, "k").number(11, v).op(VK_OP_DICT, r, 10, 2); };
  };
  // The last case finds "k" only in the meta dictionary and must still give the default: unlike
  // GET, IGET does not look there.
  const Case cases[] = {
      {nums({}), none(), -1},     // an exhausted argument list
      {nums({7, 8}), none(), 7},  // takes the first argument
      {nums({7, 8}), num(1), 8},  // other keys read like GET
      {dict_k(5), text_of("k"), 5},
      {dict_k(5), text_of("other"), -1},
      {[](ImageAsm& a, int r) { a.string(r, "meta_only").op(VK_OP_GGET, r, r); }, text_of("k"), -1},
  };
  for (const Case& c : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 16);
    c.container(a, 1);
    c.key(a, 2);
    // R[3] holds the default of -1 beforehand. IGET writes its destination only when it finds
    // something, so -1 in the result means nothing was found.
    a.number(3, -1).op(VK_OP_IGET, 3, 1, 2).op(VK_OP_RETURN, 3);
    EXPECT_EQ(run(a, g).num(), c.want) << "case " << (&c - cases);
  }

  // Taking an argument removes it from the list.
  ImageAsm a;
  a.op(VK_OP_REGS, 16);
  nums({7, 8})(a, 1);
  // This time the container is returned and not the item: taking 7 with a None key has to leave
  // {8} behind.
  a.op(VK_OP_NONE, 2).op(VK_OP_IGET, 3, 1, 2).op(VK_OP_RETURN, 1);
  EXPECT_EQ(numbers(run(a)), (std::vector<double>{8}));
}

TEST_P(DispatchTest, HasLooksInTheContainerOnly) {
  // What counts as contained depends on the container: an equal item for a list, a substring for a
  // string, and a key for a dictionary.
  EXPECT_EQ(binary(VK_OP_HAS, nums({1, 2}), num(2)).num(), 1);
  EXPECT_EQ(binary(VK_OP_HAS, nums({1, 2}), num(3)).num(), 0);
  EXPECT_EQ(binary(VK_OP_HAS, text_of("hello"), text_of("ell")).num(), 1);
  EXPECT_EQ(
      binary(
          VK_OP_HAS,
          [](ImageAsm& a, int r) { a.string(10, "k").number(11, 1).op(VK_OP_DICT, r, 10, 2); },
          text_of("k"))
          .num(),
      1);
  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 1).op(VK_OP_HAS, 2, 1, 1); }),
            "TypeError: argument of type 'int' is not iterable");
}

TEST_P(DispatchTest, DelRemovesDictionaryKeys) {
  vk_obj g = keep(vk_dict_new(vm));
  ImageAsm a;
  a.op(VK_OP_REGS, 8)
      .string(1, "a")
      .number(2, 1)
      .string(3, "b")
      .number(4, 2)
      .op(VK_OP_DICT, 5, 1, 4);
  // DEL names the container and then the key; the dictionary itself is returned, so the host can
  // check that only "a" has gone.
  a.op(VK_OP_DEL, 5, 1).op(VK_OP_RETURN, 5);
  vk_obj d = run(a, g);
  EXPECT_EQ(vk_len(vm, d).num(), 1);
  EXPECT_EQ(vk_has(vm, d, vk_str_lit("a")).num(), 0);
  EXPECT_EQ(vk_has(vm, d, vk_str_lit("b")).num(), 1);

  EXPECT_EQ(
      error_of([](ImageAsm& a) { a.op(VK_OP_DICT, 1, 0, 0).string(2, "zz").op(VK_OP_DEL, 1, 2); }),
      "KeyError: 'zz'");
  EXPECT_EQ(
      error_of([](ImageAsm& a) { a.number(2, 0).op(VK_OP_LIST, 1, 2, 1).op(VK_OP_DEL, 1, 2); }),
      "TypeError: deleting an item of a list (del xs[i]) is not supported yet");
}

TEST_P(DispatchTest, RaiseHandsTheValueToTheHandler) {
  // A raised number or string is reported as its bare text, with no type name in front.
  EXPECT_EQ(error_of([](ImageAsm& a) { a.number(1, 5).op(VK_OP_RAISE, 1); }), "5");
  EXPECT_EQ(error_of([](ImageAsm& a) { a.string(1, "boom").op(VK_OP_RAISE, 1); }), "boom");
  // The module frame must be gone even though its code left through a handler.
  EXPECT_EQ(vm->depth, 0);
}

// Builds one loop image for all sequence kinds and hands back both the collected items and the
// counter, so tests can check the order of iteration and where it stopped.
class IterTest : public DispatchTest {
 protected:
  // for item in <seq in r1>: out.append(item), with the counter in r2;
  // returns [out, counter]. grow: the body also appends item + 2 to the
  // sequence while item < 3.
  vk_obj loop(const Load& seq, bool grow = false) {
    ImageAsm a;
    a.op(VK_OP_REGS, 16);
    seq(a, 1);
    // R[3] is the empty output list and R[4] the None key that makes SET append. R[6] and R[7]
    // hold the constants 2 and 3, which only the growing variant uses.
    a.number(2, 0).op(VK_OP_LIST, 3, 3, 0).op(VK_OP_NONE, 4).number(6, 2).number(7, 3);
    // While there is another item, ITER stores it in R[5] and steps over the next word. At the end
    // that word runs, so it must be the jump out of the loop.
    a.label("top").op(VK_OP_ITER, 5, 1, 2).jump("done");
    a.op(VK_OP_SET, 3, 4, 5);
    if (grow) {
      // An item of 3 or more goes straight back to "top". Without this limit each step would
      // append another item and the loop would never end.
      a.op(VK_OP_LT, 8, 5, 7).op(VK_OP_IF, 8).jump("top");
      a.op(VK_OP_ADD, 9, 5, 6).op(VK_OP_SET, 1, 4, 9);
    }
    a.jump("top");
    // Two registers from R[2] on: the counter comes first and the output list second.
    a.label("done").op(VK_OP_LIST, 0, 2, 2).op(VK_OP_RETURN, 0);
    return run(a);
  }
};

TEST_P(IterTest, ListItemsInOrderThenTheWordAfter) {
  vk_obj r = loop(nums({10, 20}));
  ASSERT_EQ(r.tag(), VK_LIST);
  EXPECT_EQ(r.list()->items[0].num(), 2);  // the counter
  EXPECT_EQ(numbers(r.list()->items[1]), (std::vector<double>{10, 20}));
}

TEST_P(IterTest, LengthIsReadAgainAtEveryStep) {
  // Item 1 appends 3 and item 2 appends 4, while 3 and 4 append nothing. Four steps are made,
  // although the list had two items when the loop began.
  vk_obj r = loop(nums({1, 2}), true);
  EXPECT_EQ(r.list()->items[0].num(), 4);
  EXPECT_EQ(numbers(r.list()->items[1]), (std::vector<double>{1, 2, 3, 4}));
}

TEST_P(IterTest, StringsAndDictionaries) {
  vk_obj r = loop(text_of("ab"));
  vk_obj chars = r.list()->items[1];
  ASSERT_EQ(chars.list()->len, 2);
  EXPECT_EQ(bytes(chars.list()->items[0]), "a");
  EXPECT_EQ(bytes(chars.list()->items[1]), "b");

  // A dictionary's keys in insertion order; its counter holds the loop's
  // place, no count.
  r = loop([](ImageAsm& a, int r) {
    a.string(10, "y").number(11, 1).string(12, "x").number(13, 2).op(VK_OP_DICT, r, 10, 4);
  });
  vk_obj keys = r.list()->items[1];
  ASSERT_EQ(keys.list()->len, 2);
  // "y" was inserted first, so "yx" rules out sorted order.
  EXPECT_EQ(bytes(keys.list()->items[0]) + bytes(keys.list()->items[1]), "yx");
}

TEST_P(IterTest, Errors) {
  // PASS fills the word that ITER runs or skips, so the instruction is well formed and the error
  // can come only from its operands.
  EXPECT_EQ(error_of([](ImageAsm& a) {
              a.number(1, 3).number(2, 0).op(VK_OP_ITER, 3, 1, 2).op(VK_OP_PASS);
            }),
            "TypeError: 'int' object is not iterable");
  // The counter must be a number.
  EXPECT_EQ(error_of([](ImageAsm& a) {
              a.number(3, 1)
                  .op(VK_OP_LIST, 1, 3, 1)
                  .op(VK_OP_NONE, 2)
                  .op(VK_OP_ITER, 3, 1, 2)
                  .op(VK_OP_PASS);
            }),
            "TypeError: iteration over non-sequence");
}

TEST_P(DispatchTest, TheWidestRegisterRangeWorks) {
  ImageAsm a;
  // An operand is one byte, so 255 is the largest count it can hold. LIST reads R[0] to R[254] and
  // then stores into R[0], one of its own sources, and LEN likewise overwrites its operand.
  a.op(VK_OP_REGS, 255).op(VK_OP_LIST, 0, 0, 255).op(VK_OP_LEN, 0, 0).op(VK_OP_RETURN, 0);
  EXPECT_EQ(run(a).num(), 255);
}

VK_IN_BOTH_FORMS(DispatchTest);
// Parameterized tests belong to the fixture they name. IterTest derives from DispatchTest but does
// not share its instantiation, and without this line its tests would not run.
VK_IN_BOTH_FORMS(IterTest);

}  // namespace
