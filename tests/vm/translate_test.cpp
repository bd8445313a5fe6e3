// The two translated forms: code runs plain first and optimized later, a
// frame whose loop turns long goes on in the optimized form, and every
// operation only the optimizer makes runs as the plain form does. Then what
// the optimized form leaves out: stores of constants, keys, test results
// and temporaries that nothing reads again. Each image reads such a value
// on some path (after the instruction, at a handler, on the next round of a
// loop, after a branch) and must see exactly what the image stored.
#include "vm/translate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "asm_test.h"
#include "builtins/builtins.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "vm/plain.h"
#include "vm/run.h"

namespace {

class TranslateTest : public BothFormsTest {};
class FormsTest : public AsmTest {};

TEST_P(TranslateTest, ValuesReadLaterAreStored) {
  struct Case {
    const char* what;
    std::function<void(ImageAsm&)> body;  // leaves the result in R[3]
    std::string want;
  };
  const Case cases[] = {
      {"constant of an addition, read after it",
       [](ImageAsm& a) {
         a.number(1, 4).number(2, 5).op(VK_OP_ADD, 4, 1, 2).op(VK_OP_ADD, 3, 2, 4);
       },
       "14"},
      {"key of a global read, read after it",
       [](ImageAsm& a) {
         a.string(1, "x").op(VK_OP_GSET, 1, 1).string(2, "x").op(VK_OP_GGET, 4, 2);
         a.op(VK_OP_ADD, 3, 2, 4);
       },
       "xx"},
      {"key of an item read, read after it",
       [](ImageAsm& a) {
         a.op(VK_OP_DICT, 5, 0, 0).string(1, "k").number(2, 7).op(VK_OP_SET, 5, 1, 2);
         a.string(2, "k").op(VK_OP_GET, 4, 5, 2).op(VK_OP_MOVE, 3, 2);
       },
       "k"},
      {"constant stored into a list, read after it",
       [](ImageAsm& a) {
         a.number(4, 0).op(VK_OP_LIST, 1, 4, 1).number(2, 0).number(5, 6).op(VK_OP_SET, 1, 2, 5);
         a.op(VK_OP_GET, 4, 1, 2).op(VK_OP_ADD, 3, 4, 5);
       },
       "12"},
      {"constant stored under a string key, with the key between",
       [](ImageAsm& a) {
         a.op(VK_OP_DICT, 1, 0, 0).number(2, 9).string(4, "k").op(VK_OP_SET, 1, 4, 2);
         a.string(4, "k").op(VK_OP_GET, 3, 1, 4);
       },
       "9"},
      {"constant stored after its index is computed, read after the store",
       [](ImageAsm& a) {
         a.number(4, 0).op(VK_OP_LIST, 1, 4, 1).number(5, 7).number(6, 0);
         a.op(VK_OP_MOVE, 2, 6).op(VK_OP_SET, 1, 2, 5).op(VK_OP_ADD, 3, 5, 5);
       },
       "14"},
      {"result of a comparison, read where its branch leads",
       [](ImageAsm& a) {
         a.number(1, 1).number(2, 2).op(VK_OP_LT, 3, 1, 2).op(VK_OP_IF, 3).jump("out");
         a.label("out");
       },
       "1"},
      {"result of a false comparison, read where its branch leads",
       [](ImageAsm& a) {
         a.number(1, 3).number(2, 2).op(VK_OP_LT, 3, 1, 2).op(VK_OP_IF, 3).jump("out");
         a.number(3, 99).label("out");
       },
       "0"},
      {"constant of a comparison, read after its branch",
       [](ImageAsm& a) {
         a.number(1, 1).number(2, 8).op(VK_OP_LT, 4, 1, 2).op(VK_OP_IF, 4).jump("out");
         a.label("out").op(VK_OP_MOVE, 3, 2);
       },
       "8"},
      {"temporary moved on and read again",
       [](ImageAsm& a) {
         a.number(1, 2).number(2, 3).op(VK_OP_MUL, 4, 1, 2).op(VK_OP_MOVE, 5, 4);
         a.op(VK_OP_ADD, 3, 4, 5);
       },
       "12"},
      {"constant stored in a loop and read at its head on the next round",
       [](ImageAsm& a) {
         // r1 counts 0..3; r4 = r1 + r2 where r2 is 100 the first time, then 1.
         a.number(1, 0).number(2, 100).number(6, 3);
         a.label("head").op(VK_OP_ADD, 3, 1, 2);
         a.number(2, 1).op(VK_OP_ADD, 1, 1, 2);
         a.op(VK_OP_LT, 5, 1, 6).op(VK_OP_IF, 5).jump("out").jump("head");
         a.label("out");
       },
       "3"},
  };
  for (const Case& c : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 8);
    c.body(a);
    a.op(VK_OP_RETURN, 3);
    EXPECT_EQ(text(run(a)), c.want) << c.what;
  }
}

TEST_P(TranslateTest, RemaindersByWholeConstantsMatchTheDivision) {
  // x % k with k a whole constant takes the reciprocal of k; the result is
  // the truncating remainder of the integer parts, as the division gives it.
  const double ks[] = {1, 2, 3, 7, 10, 49, 65536, 1000000007, 2147483647};
  const double xs[] = {0,
                       1,
                       -1,
                       5,
                       -5,
                       6.75,
                       -6.75,
                       65535,
                       65536,
                       65537,
                       -65537,
                       1e15,
                       -1e15,
                       1125899906842623,
                       -1125899906842623,
                       1125899906842624,
                       4e18,
                       -4e18,
                       999999999999999,
                       2147483646,
                       2147483647,
                       2147483648};
  for (double k : ks) {
    std::vector<double> values(std::begin(xs), std::end(xs));
    // Whole multiples, where the product with the reciprocal may fall short.
    for (double q : {1.0, 2.0, 3.0, 1000.0, 123456.0}) {
      values.push_back(q * k);
      values.push_back(-q * k);
    }
    for (double x : values) {
      for (double near : {-1.0, 0.0, 1.0}) {
        const double v = std::abs(x) < 1e15 ? x + near * k : x;
        ImageAsm a;
        a.op(VK_OP_REGS, 4).number(1, v).number(2, k).op(VK_OP_MOD, 3, 1, 2).op(VK_OP_RETURN, 3);
        const double want = static_cast<double>(static_cast<int64_t>(v) % static_cast<int64_t>(k));
        EXPECT_EQ(run(a).num(), want) << v << " % " << k;
      }
    }
  }
}

TEST_P(TranslateTest, RangeLoopsGiveEveryItem) {
  // for x in range(...): total += x; n += 1; last = x, with steps the
  // count carries (16 bits), steps it does not, bounds near 2^31, empty
  // ranges; and the same loops reading their counter, which keeps it.
  builtin("range", vk_range);
  struct Case {
    std::vector<double> args;
  };
  const Case cases[] = {
      {{10}},
      {{0, 10, 1}},
      {{10, 0, -1}},
      {{-5, 6, 3}},
      {{0, 200000, 32767}},
      {{200000, 0, -32768}},
      {{0, 200000, 32768}},
      {{200000, 0, -32769}},
      {{2147483000, 2147483647, 7}},
      {{-2147483647, 2147483647, 1073741824}},
      {{5, 5}},
      {{5, 0, 1}},
  };
  for (const Case& c : cases) {
    const double first = c.args.size() == 1 ? 0 : c.args[0];
    const double stop = c.args.size() == 1 ? c.args[0] : c.args[1];
    const double by = c.args.size() == 3 ? c.args[2] : 1;
    double total = 0, n = 0, last = -1, counted = 0;
    for (double x = first; by > 0 ? x < stop : x > stop; x += by) {
      total += x;
      n++;
      last = x;
      counted += n;
    }
    for (const bool reads_counter : {false, true}) {
      ImageAsm a;
      a.op(VK_OP_REGS, 24).number(1, 0).number(12, 0).number(14, -1).number(15, 0);
      a.number(13, 1).string(2, "range").op(VK_OP_GGET, 2, 2);
      for (size_t i = 0; i < c.args.size(); i++) a.number(3 + static_cast<int>(i), c.args[i]);
      a.op(VK_OP_PARAMS, 8, 3, static_cast<int>(c.args.size())).op(VK_OP_CALL, 9, 2, 8);
      a.number(10, 0);
      a.label("loop").op(VK_OP_ITER, 11, 9, 10).jump("out");
      a.op(VK_OP_ADD, 1, 1, 11).op(VK_OP_ADD, 12, 12, 13).op(VK_OP_MOVE, 14, 11);
      if (reads_counter) a.op(VK_OP_ADD, 15, 15, 10);
      a.jump("loop");
      a.label("out").op(VK_OP_MOVE, 16, 1).op(VK_OP_MOVE, 17, 12).op(VK_OP_MOVE, 18, 14);
      a.op(VK_OP_MOVE, 19, 15).op(VK_OP_LIST, 20, 16, 4).op(VK_OP_RETURN, 20);
      // Run twice: the second run is the optimized form's in both forms.
      for (int round = 0; round < 2; round++) {
        const std::vector<double> want = {total, n, last, reads_counter ? counted : 0};
        const vk_obj got = run(a);
        ASSERT_EQ(got.tag(), VK_LIST);
        std::vector<double> items;
        for (int32_t i = 0; i < got.list()->len; i++) items.push_back(got.list()->items[i].num());
        EXPECT_EQ(items, want) << "case " << (&c - cases) << " counter " << reads_counter;
      }
    }
  }
}

TEST_P(TranslateTest, HandlersSeeWhatTheRaisingCodeStored) {
  // The constant of an addition that raises, and a key whose read raises,
  // read by the handler.
  ImageAsm a;
  a.op(VK_OP_REGS, 6).setjmp("handler");
  a.string(1, "a").number(2, 5).op(VK_OP_SUB, 3, 1, 2);
  a.op(VK_OP_RETURN, 1);
  a.label("handler").op(VK_OP_RETURN, 2);
  EXPECT_EQ(text(run(a)), "5");

  ImageAsm b;
  b.op(VK_OP_REGS, 6).setjmp("handler");
  b.op(VK_OP_DICT, 1, 0, 0).string(2, "missing").op(VK_OP_GET, 3, 1, 2);
  b.op(VK_OP_RETURN, 1);
  b.label("handler").op(VK_OP_RETURN, 2);
  EXPECT_EQ(text(run(b)), "missing");
}

TEST_P(TranslateTest, AHandlerMayLeadStraightToTheSetjmpThatArmsIt) {
  // The handler is a PASS before the SETJMP, which it arms again: every
  // raise resumes there, three rounds in all.
  ImageAsm a;
  a.op(VK_OP_REGS, 4).number(1, 0).number(3, 3);
  a.label("top").op(VK_OP_PASS).setjmp("top").number(2, 1).op(VK_OP_ADD, 1, 1, 2);
  a.op(VK_OP_LT, 2, 1, 3).op(VK_OP_IF, 2).jump("done").op(VK_OP_RAISE, 1);
  a.label("done").op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(a).num(), 3);
}

TEST_P(TranslateTest, ChainedTestsFollowTheValueOnEveryWay) {
  // IF r; JUMP to a second test of r: the first branch may go on to where
  // the second leads, but code that jumps to the second test itself still
  // runs it. r1 selects the path; r3 collects where it went.
  for (double start : {0.0, 1.0}) {
    for (double direct : {0.0, 1.0}) {
      ImageAsm a;
      a.op(VK_OP_REGS, 8).number(1, start).number(4, direct).number(3, 0);
      a.op(VK_OP_IF, 4).jump("first").jump("second");
      a.label("first").op(VK_OP_IF, 1).jump("second");
      a.number(3, 10).jump("end");
      a.label("second").op(VK_OP_IF, 1).jump("false");
      a.number(5, 1).op(VK_OP_ADD, 3, 3, 5).jump("end");
      a.label("false").number(5, 2).op(VK_OP_ADD, 3, 3, 5);
      a.label("end").op(VK_OP_RETURN, 3);
      const double want = direct ? (start ? 1 : 2) : (start ? 10 : 2);
      EXPECT_EQ(run(a).num(), want) << "start " << start << " direct " << direct;
    }
  }
}

TEST_F(FormsTest, KeysTheCachesRecogniseByTheirBitsStayAlive) {
  // d[k] = 1 with k made at run time, then d.ab read at a cached site (run
  // three times: the first runs plain, the third read finds the slot the
  // second noted): the site
  // remembers k as the key it found equal. Once d and k are garbage, k
  // must still not be freed, or a new key at its address would pass for it.
  ImageAsm a;
  a.op(VK_OP_REGS, 8).op(VK_OP_DICT, 1, 0, 0).string(2, "a").string(3, "b");
  a.op(VK_OP_ADD, 4, 2, 3).number(5, 1).op(VK_OP_SET, 1, 4, 5);
  a.string(6, "ab").op(VK_OP_GET, 7, 1, 6).op(VK_OP_RETURN, 7);
  const std::string image = a.bytes();
  vk_obj code = keep(vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size())));
  for (int run = 0; run < 3; run++) {
    vk_obj result = vk_none;
    vk_frame(vm, vk_dict_new(vm), code, &result);
    vk_run(vm, vm->depth);
    EXPECT_EQ(result.num(), 1);
  }
  vk_proto* p = vk_proto_optimized(vm, code);
  const vk_gcobj* seen = nullptr;
  for (int32_t i = 0; i < p->nkeys; i++) {
    if (p->keys[i].seen_key.lo != p->keys[i].key.lo) seen = p->keys[i].seen_key.part();
  }
  ASSERT_NE(seen, nullptr);
  vk_gc_full(vm);
  vk_gc_full(vm);
  bool alive = false;
  for (int64_t i = 0; i < vm->gc_live; i++) alive |= vm->gc_parts[i] == seen;
  EXPECT_TRUE(alive);
}

// What a value holds, lists item by item.
std::string shown(vk_vm* vm, vk_obj v) {
  if (!v.is(VK_LIST)) {
    const vk_obj t = vk_text(vm, v);
    return std::string(t.text(), static_cast<size_t>(t.len()));
  }
  std::string out = "[";
  for (int32_t i = 0; i < v.list()->len; i++)
    out += (i ? ", " : "") + shown(vm, v.list()->items[i]);
  return out + "]";
}

// The operations of the optimized forms of code and of its bodies.
void optimized_ops(vk_vm* vm, vk_obj code, std::set<int>* ops) {
  const vk_proto* p = vk_proto_optimized(vm, code);
  for (int32_t i = 0; i < p->n; i++) ops->insert(p->ins[i].op);
  for (int32_t i = 0; i < p->nbodies; i++) optimized_ops(vm, p->bodies[i].code, ops);
}

TEST_F(FormsTest, EveryOperationOnlyTheOptimizerMakesRunsAsThePlainFormDoes) {
  // Each image runs in both forms and must give the same result; together
  // the optimized forms must hold every operation the plain form never has
  // (the plain form's own, WARM and CALLR, stand for LOOP and CALLP).
  using Body = std::function<void(ImageAsm&)>;  // leaves the result in R[0]
  std::vector<std::pair<std::string, Body>> cases;
  const int arith[] = {VK_OP_ADD, VK_OP_SUB, VK_OP_MUL, VK_OP_DIV, VK_OP_MOD};
  const int compare[] = {VK_OP_EQ, VK_OP_NE, VK_OP_LT, VK_OP_LE};
  const std::pair<double, double> operands[] = {{7, 2.5}, {2.5, 2.5}, {-3, 2}, {2, 7}};
  for (auto [x, y] : operands) {
    // The constant is the NUMBER just before the operation: on the right
    // (RK), on the left (KR), or neither (RR, with a PASS between).
    for (int mode = 0; mode < 3; mode++) {
      auto load = [x, y, mode](ImageAsm& a) {
        if (mode == 2) {
          a.number(2, y).number(1, x);
        } else {
          a.number(1, x).number(2, y);
          if (mode == 0) a.op(VK_OP_PASS);
        }
      };
      for (int op : arith) {
        cases.emplace_back(std::string(vk_opcode_name(op)) + " mode " + std::to_string(mode),
                           [=](ImageAsm& a) {
                             load(a);
                             a.op(op, 0, 1, 2);
                           });
      }
      for (int op : compare) {
        for (int test : {0, int{VK_OP_IF}, int{VK_OP_IFN}}) {
          cases.emplace_back(std::string(vk_opcode_name(op)) + " mode " + std::to_string(mode) +
                                 " test " + std::to_string(test),
                             [=](ImageAsm& a) {
                               load(a);
                               a.op(op, 0, 1, 2);
                               if (test == 0) return;
                               a.op(test, 0).jump("no").string(0, "yes").jump("end");
                               a.label("no").string(0, "no").label("end");
                             });
        }
      }
    }
  }
  for (int test : {int{VK_OP_IF}, int{VK_OP_IFN}}) {
    for (double x : {0.0, 3.0}) {
      cases.emplace_back("a test of a value", [=](ImageAsm& a) {
        a.number(1, x).op(VK_OP_PASS).op(test, 1).jump("no").string(0, "yes").jump("end");
        a.label("no").string(0, "no").label("end");
      });
    }
  }
  cases.emplace_back("MOD by a whole constant",
                     [](ImageAsm& a) { a.number(1, -17).number(2, 5).op(VK_OP_MOD, 0, 1, 2); });
  cases.emplace_back("keyed reads and stores", [](ImageAsm& a) {
    a.op(VK_OP_DICT, 1, 0, 0).number(3, 4).string(2, "k").op(VK_OP_SET, 1, 2, 3);
    a.string(2, "g").op(VK_OP_GSET, 2, 1).string(2, "g").op(VK_OP_GGET, 4, 2);
    a.string(2, "k").op(VK_OP_GET, 0, 4, 2);
  });
  cases.emplace_back("a constant stored into a list", [](ImageAsm& a) {
    a.number(3, 0).op(VK_OP_LIST, 1, 3, 1).number(2, 0).number(3, 9).op(VK_OP_SET, 1, 2, 3);
    a.op(VK_OP_MOVE, 0, 1);
  });
  cases.emplace_back("file and name of constants", [](ImageAsm& a) {
    a.string(1, "f.py").op(VK_OP_FILE, 1).string(1, "g").op(VK_OP_NAME, 1).op(VK_OP_MOVE, 0, 1);
  });
  cases.emplace_back("a call of a function and of a method", [](ImageAsm& a) {
    a.def(1, "end").op(VK_OP_REGS, 3).number(1, 0).op(VK_OP_GET, 2, 0, 1).op(VK_OP_RETURN, 2);
    a.label("end").number(3, 5).op(VK_OP_PARAMS, 4, 3, 1).op(VK_OP_CALL, 5, 1, 4);
    a.op(VK_OP_LIST, 6, 5, 1).string(2, "append").op(VK_OP_GET, 7, 6, 2);
    a.op(VK_OP_PARAMS, 4, 3, 1).op(VK_OP_CALL, 8, 7, 4).op(VK_OP_MOVE, 0, 6);
  });
  cases.emplace_back("loops", [](ImageAsm& a) {
    // A for loop over a list, and a while loop whose jump back is no test.
    a.number(1, 0).number(2, 1).number(3, 2).op(VK_OP_LIST, 4, 1, 3).number(5, 0);
    a.label("for").op(VK_OP_ITER, 6, 4, 5).jump("while").op(VK_OP_ADD, 1, 1, 6).jump("for");
    a.number(8, 50);
    a.label("while").op(VK_OP_ADD, 1, 1, 2).op(VK_OP_LT, 7, 1, 8).op(VK_OP_IF, 7).jump("out");
    a.op(VK_OP_MUL, 1, 1, 3).jump("while");
    a.label("out").op(VK_OP_MOVE, 0, 1);
  });
  std::set<int> made;
  for (const auto& [what, body] : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 12);
    body(a);
    a.op(VK_OP_RETURN, 0);
    const std::string plain = shown(vm, run_image(vm, a.bytes(), vk_none, vk_form::plain));
    vk_obj code = s(a.bytes());
    vk_obj result = vk_none;
    optimized_ops(vm, code, &made);
    vk_frame(vm, vk_dict_new(vm), code, &result);
    vk_run(vm, vm->depth);
    EXPECT_EQ(shown(vm, result), plain) << what;
  }
  std::set<int> plain_ops{VK_T_WARM, VK_T_CALLR};
  for (int op = 0; op < VK_OPCODE_COUNT; op++) {
    // Room for a payload too.
    const uint8_t w[12] = {static_cast<uint8_t>(op)};
    plain_ops.insert(vk_plain_ins(w).op);
  }
  for (int op = 0; op < VK_TOP_COUNT; op++) {
    if (!plain_ops.count(op)) {
      EXPECT_TRUE(made.count(op)) << vk_top_name(op) << " never made";
    }
  }
}

// Which form the frame that called the probe ran, at each call.
std::vector<bool> probed_plain;

vk_obj probe(vk_vm* vm) {
  probed_plain.push_back(vm->frames[vm->depth].proto->plain);
  return vk_none;
}

TEST_F(FormsTest, CodeRunsPlainTheFirstTimeAndOptimizedAfterwards) {
  builtin("probe", probe);
  ImageAsm a;
  a.op(VK_OP_REGS, 8).string(5, "probe").op(VK_OP_GGET, 4, 5).op(VK_OP_PARAMS, 6, 0, 0);
  a.op(VK_OP_CALL, 7, 4, 6).op(VK_OP_RETURN, 7);
  const std::string image = a.bytes();
  vk_obj code = keep(vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size())));
  probed_plain.clear();
  for (int run = 0; run < 3; run++) {
    vk_frame(vm, vk_dict_new(vm), code, nullptr);
    vk_run(vm, vm->depth);
  }
  EXPECT_EQ(probed_plain, (std::vector<bool>{true, false, false}));
}

TEST_F(FormsTest, AFrameWhoseLoopTurnsLongGoesOnInTheOptimizedForm) {
  // One run of a loop of 3 * VK_WARM_ROUNDS rounds: the probe sees the
  // plain form, then the optimized one. What the loop carries in its
  // registers (the count, the sum, a constant set before the loop) comes
  // through the switch, and the handler armed before it still catches.
  builtin("probe", probe);
  const int rounds = 3 * VK_WARM_ROUNDS;
  ImageAsm a;
  a.op(VK_OP_REGS, 10).setjmp("handler");
  a.number(1, 0).number(2, 0).number(3, rounds).number(8, 2);
  a.label("loop").pos(2, "loop").string(5, "probe").op(VK_OP_GGET, 4, 5).op(VK_OP_PARAMS, 6, 0, 0);
  a.op(VK_OP_CALL, 7, 4, 6).op(VK_OP_ADD, 2, 2, 8).number(9, 1).op(VK_OP_ADD, 1, 1, 9);
  a.op(VK_OP_LT, 7, 1, 3).op(VK_OP_IF, 7).jump("out").jump("loop");
  a.label("out").op(VK_OP_RAISE, 2);
  a.label("handler").op(VK_OP_LIST, 0, 1, 2).op(VK_OP_RETURN, 0);
  probed_plain.clear();
  vk_obj r = run(a);
  ASSERT_EQ(r.tag(), VK_LIST);
  EXPECT_EQ(numbers_of(r), (std::vector<double>{rounds, 2.0 * rounds}));
  EXPECT_EQ(text(vm->exc), std::to_string(2 * rounds));
  ASSERT_EQ(probed_plain.size(), static_cast<size_t>(rounds));
  EXPECT_TRUE(probed_plain.front());
  EXPECT_FALSE(probed_plain.back());
  // Once switched, the frame stays in the optimized form.
  const auto first_optimized = std::find(probed_plain.begin(), probed_plain.end(), false);
  EXPECT_EQ(first_optimized - probed_plain.begin(), VK_WARM_ROUNDS + 1);
  EXPECT_EQ(std::find(first_optimized, probed_plain.end(), true), probed_plain.end());
}

TEST_F(FormsTest, ALongRangeLoopGoesOnInTheOptimizedFormBeforeItsListIsMade) {
  // for i in range(n): probe(); total += i, in a frame running the plain
  // form. From VK_WARM_ROUNDS rounds on the frame goes on in the optimized
  // form at the call, which counts the loop without its list; a shorter
  // range, and a list read again after the loop, are made as lists.
  builtin("probe", probe);
  builtin("range", vk_range);
  for (const auto& [rounds, reads_list] :
       {std::pair{VK_WARM_ROUNDS, false}, {VK_WARM_ROUNDS - 1, false}, {VK_WARM_ROUNDS, true}}) {
    ImageAsm a;
    a.op(VK_OP_REGS, 12).number(1, 0).string(2, "range").op(VK_OP_GGET, 2, 2).number(3, rounds);
    a.op(VK_OP_PARAMS, 4, 3, 1).op(VK_OP_CALL, 5, 2, 4).number(6, 0);
    a.label("loop").op(VK_OP_ITER, 7, 5, 6).jump("out");
    a.string(8, "probe").op(VK_OP_GGET, 8, 8).op(VK_OP_PARAMS, 9, 0, 0).op(VK_OP_CALL, 9, 8, 9);
    a.op(VK_OP_ADD, 1, 1, 7).jump("loop");
    a.label("out");
    if (reads_list) {
      a.op(VK_OP_LEN, 10, 5).op(VK_OP_ADD, 1, 1, 10);
    }
    a.op(VK_OP_RETURN, 1);
    probed_plain.clear();
    const double want = rounds * (rounds - 1.0) / 2 + (reads_list ? rounds : 0);
    EXPECT_EQ(run(a).num(), want) << rounds << " " << reads_list;
    ASSERT_EQ(probed_plain.size(), static_cast<size_t>(rounds));
    EXPECT_EQ(probed_plain.front(), rounds < VK_WARM_ROUNDS || reads_list)
        << rounds << " " << reads_list;
  }
}

TEST_F(FormsTest, CodeUsingRegistersBeyondItsCountIsRefused) {
  // Another frame's window may overlap such registers.
  ImageAsm a;
  a.op(VK_OP_REGS, 2).number(1, 1).number(5, 2).op(VK_OP_ADD, 1, 1, 5).op(VK_OP_RETURN, 1);
  EXPECT_RAISES(vk_frame(vm, vk_dict_new(vm), s(a.bytes()), nullptr),
                "RuntimeError: invalid module image");
  EXPECT_EQ(vm->depth, 0);

  ImageAsm b;
  b.op(VK_OP_REGS, 6).number(1, 1).number(5, 2).op(VK_OP_ADD, 1, 1, 5).op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(b).num(), 3);
}

VK_IN_BOTH_FORMS(TranslateTest);

}  // namespace
