// What translated code leaves out: stores of constants, keys, test results
// and temporaries that nothing reads again. Each image reads such a value
// on some path (after the instruction, at a handler, on the next round of a
// loop, after a branch) and must see exactly what the image stored.
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "asm_test.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "vm/interp.h"
#include "vm/state.h"
#include "vm/translate.h"

namespace {

class TranslateTest : public AsmTest {
 protected:
  // The translated form of image's module body, as a listing.
  std::string listing(const ImageAsm& a) {
    const std::string image = a.bytes();
    vk_obj code = keep(vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size())));
    vk_proto* p = vk_proto_of(vm, code);
    return p ? vk_proto_listing(p) : "runs literally";
  }
};

TEST_F(TranslateTest, ValuesReadLaterAreStored) {
  struct Case {
    const char* what;
    std::function<void(ImageAsm&)> body;  // leaves the result in R[3]
    std::string want;
  };
  const Case cases[] = {
      {"constant of an addition, read after it",
       [](ImageAsm& a) { a.number(1, 4).number(2, 5).op(VK_OP_ADD, 4, 1, 2).op(VK_OP_ADD, 3, 2, 4); },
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

TEST_F(TranslateTest, RemaindersByWholeConstantsMatchTheDivision) {
  // x % k with k a whole constant takes the reciprocal of k; the result is
  // the truncating remainder of the integer parts, as the division gives it.
  const double ks[] = {1, 2, 3, 7, 10, 49, 65536, 1000000007, 2147483647};
  const double xs[] = {0, 1, -1, 5, -5, 6.75, -6.75, 65535, 65536, 65537, -65537,
                       1e15, -1e15, 1125899906842623, -1125899906842623, 1125899906842624,
                       4e18, -4e18, 999999999999999, 2147483646, 2147483647, 2147483648};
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
        const double want =
            static_cast<double>(static_cast<int64_t>(v) % static_cast<int64_t>(k));
        EXPECT_EQ(run(a).num(), want) << v << " % " << k;
      }
    }
  }
}

TEST_F(TranslateTest, HandlersSeeWhatTheRaisingCodeStored) {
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

TEST_F(TranslateTest, AHandlerMayLeadStraightToTheSetjmpThatArmsIt) {
  // The handler is a PASS before the SETJMP, which it arms again: every
  // raise resumes there, three rounds in all.
  ImageAsm a;
  a.op(VK_OP_REGS, 4).number(1, 0).number(3, 3);
  a.label("top").op(VK_OP_PASS).setjmp("top").number(2, 1).op(VK_OP_ADD, 1, 1, 2);
  a.op(VK_OP_LT, 2, 1, 3).op(VK_OP_IF, 2).jump("done").op(VK_OP_RAISE, 1);
  a.label("done").op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(a).num(), 3);
}

TEST_F(TranslateTest, ChainedTestsFollowTheValueOnEveryWay) {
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

TEST_F(TranslateTest, KeysTheCachesRecogniseByTheirBitsStayAlive) {
  // d[k] = 1 with k made at run time, then d.ab read at a cached site (run
  // three times: the first runs literally, the third read finds the slot
  // the second noted): the site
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
  vk_proto* p = vk_proto_of(vm, code);
  if (!p) GTEST_SKIP() << "nothing is translated in this build";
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

// Whether each call of the probe came from a translated frame.
std::vector<bool> probed;

vk_obj probe(vk_vm* vm) {
  probed.push_back(vm->frames[vm->depth].proto != nullptr);
  return vk_none;
}

TEST_F(TranslateTest, CodeWithoutALoopRunsLiterallyTheFirstTime) {
  // Code without a loop runs literally once, then translated; code with a
  // loop is translated from its first run.
  builtin("probe", probe);
  ImageAsm straight;
  straight.op(VK_OP_REGS, 8).string(5, "probe").op(VK_OP_GGET, 4, 5).op(VK_OP_PARAMS, 6, 0, 0);
  straight.op(VK_OP_CALL, 7, 4, 6).op(VK_OP_RETURN, 7);
  ImageAsm loop;
  loop.op(VK_OP_REGS, 8).number(1, 0).number(2, 1).number(3, 2).string(5, "probe");
  loop.label("loop").op(VK_OP_GGET, 4, 5).op(VK_OP_PARAMS, 6, 0, 0).op(VK_OP_CALL, 7, 4, 6);
  loop.op(VK_OP_ADD, 1, 1, 2).op(VK_OP_LT, 7, 1, 3).op(VK_OP_IF, 7).jump("done").jump("loop");
  loop.label("done").op(VK_OP_RETURN, 1);
  const std::string images[] = {straight.bytes(), loop.bytes()};
  std::vector<std::vector<bool>> seen;
  vk_obj code = vk_none;
  for (const std::string& image : images) {
    code = keep(vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size())));
    probed.clear();
    for (int run = 0; run < 2; run++) {
      vk_frame(vm, vk_dict_new(vm), code, nullptr);
      vk_run(vm, vm->depth);
    }
    seen.push_back(probed);
  }
  if (!vk_proto_of(vm, code)) GTEST_SKIP() << "nothing is translated in this build";
  EXPECT_EQ(seen[0], (std::vector<bool>{false, true}));
  EXPECT_EQ(seen[1], (std::vector<bool>{true, true, true, true}));
}

TEST_F(TranslateTest, CodeUsingRegistersBeyondItsCountRunsLiterally) {
  // Another frame's window may overlap such registers, so what they hold
  // must be exactly what the image stored.
  ImageAsm a;
  a.op(VK_OP_REGS, 2).number(1, 1).number(5, 2).op(VK_OP_ADD, 1, 1, 5).op(VK_OP_RETURN, 1);
  EXPECT_EQ(listing(a), "runs literally");
  EXPECT_EQ(run(a).num(), 3);

  ImageAsm b;
  b.op(VK_OP_REGS, 6).number(1, 1).number(5, 2).op(VK_OP_ADD, 1, 1, 5).op(VK_OP_RETURN, 1);
#ifndef VK_LITERAL_ONLY
  EXPECT_NE(listing(b), "runs literally");
#endif
  EXPECT_EQ(run(b).num(), 3);
}

}  // namespace
