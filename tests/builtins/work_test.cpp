// Work that grows with its input, charged to the step budget: searches,
// repetition, joins, splits, replacements, comparisons, copies, sorts and
// reads cost steps in proportion to what they handle, small ones nothing,
// and a budget stops a long one part-way with its inputs whole.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/vm_fixture.h"

namespace {

constexpr const char* kBudgetError = "RuntimeError: step budget exhausted";

// One kind of work: prepare(n) builds inputs of about n bytes (kept
// reachable) and returns the work itself.
struct Work {
  const char* name;
  std::function<std::function<void()>(int64_t)> prepare;
};

class WorkTest : public VmTest {
 protected:
  // Steps the work takes, with no budget to stop it.
  int64_t steps_of(const std::function<void()>& work) {
    vk_budget_start(vm, 0);
    work();
    return VK_NO_BUDGET - (vm->budget_left + vm->fuel);
  }
  vk_obj filled(int64_t n, char c) { return s(std::string(static_cast<size_t>(n), c)); }
  // A list of n items, each a string of 15 bytes, or a number.
  vk_obj items(int64_t n, bool strings) {
    vk_obj l = keep(vk_list_new(vm));
    vk_obj piece = s("abcdefghijklmno");
    for (int64_t i = 0; i < n; i++) {
      _vk_list_push(vm, l.list(), strings ? piece : vk_num(static_cast<double>((i * 7919) % n)));
    }
    return l;
  }
  vk_obj args(std::initializer_list<vk_obj> values) { return list(values); }
  vk_obj calls(vk_native f, vk_obj arglist) { return vk_call(vm, vk_fnc_native(vm, f), arglist); }
  vk_obj method(vk_native f, vk_obj self, std::initializer_list<vk_obj> rest) {
    vk_obj a = keep(vk_list_new(vm));
    _vk_list_push(vm, a.list(), self);
    for (vk_obj v : rest) _vk_list_push(vm, a.list(), v);
    return vk_call(vm, vk_fnc_native(vm, f), a);
  }

  void TearDown() override {
    std::remove(path_.c_str());
    VmTest::TearDown();
  }
  const std::string path_ = testing::TempDir() + "vk-work-" + std::to_string(getpid()) + ".txt";

  std::vector<Work> works() {
    const auto items_of = [](int64_t n) { return n / VK_ITEM_BYTES; };
    return {
        {"search (in)",
         [this](int64_t n) {
           vk_obj hay = filled(n, 'a');
           vk_obj pattern = s(std::string(1000, 'a') + "b");
           return [=, this] { EXPECT_EQ(vk_has(vm, hay, pattern).num(), 0); };
         }},
        {"index",
         [this](int64_t n) {
           vk_obj hay = s(std::string(static_cast<size_t>(n), 'a') + "b");
           return [=, this] { method(vk_str_index, hay, {s("ab")}); };
         }},
        {"split",
         [this](int64_t n) {
           vk_obj many =
               keep(vk_mul(vm, s("abcdefghijklmn,"), vk_num(static_cast<double>(n / 16))));
           return [=, this] { method(vk_str_split, many, {s(",")}); };
         }},
        {"replace",
         [this](int64_t n) {
           vk_obj t = keep(vk_mul(vm, s("abcdefghijklmn,"), vk_num(static_cast<double>(n / 16))));
           return [=, this] { method(vk_str_replace, t, {s(","), s(";")}); };
         }},
        {"join",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n), true);
           return [=, this] { method(vk_str_join, s(","), {l}); };
         }},
        {"repetition",
         [this](int64_t n) {
           vk_obj t = s("abc");
           return [=, this] { vk_mul(vm, t, vk_num(static_cast<double>(n / 3))); };
         }},
        {"concatenation",
         [this](int64_t n) {
           vk_obj a = filled(n / 2, 'a');
           return [=, this] { vk_add(vm, a, a); };
         }},
        {"comparison",
         [this](int64_t n) {
           vk_obj a = filled(n, 'a');
           vk_obj b = filled(n, 'a');
           return [=, this] { EXPECT_EQ(vk_cmp(vm, a, b), 0); };
         }},
        {"strip",
         [this](int64_t n) {
           vk_obj t = s(" " + std::string(static_cast<size_t>(n), 'a') + " ");
           return [=, this] { method(vk_str_strip, t, {}); };
         }},
        {"list search",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n), false);
           return [=, this] { EXPECT_EQ(vk_has(vm, l, vk_num(-1)).num(), 0); };
         }},
        {"list copy",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n), false);
           return [=, this] { calls(vk_copy, args({l})); };
         }},
        {"list concatenation",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n) / 2, false);
           return [=, this] { vk_add(vm, l, l); };
         }},
        {"slice",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n), false);
           vk_obj whole = list({vk_none, vk_none});
           return [=, this] { vk_get(vm, l, whole); };
         }},
        {"max",
         [this, items_of](int64_t n) {
           vk_obj l = items(items_of(n), false);
           return [=, this] { calls(vk_max, l); };
         }},
        {"range",
         [this, items_of](int64_t n) {
           const double count = static_cast<double>(items_of(n));
           return [=, this] { calls(vk_range, args({vk_num(count)})); };
         }},
        {"merge",
         [this, items_of](int64_t n) {
           vk_obj from = keep(vk_dict_new(vm));
           for (int64_t i = 0; i < items_of(n); i++) {
             vk_set(vm, from, vk_num(static_cast<double>(i)), vk_none);
           }
           return [=, this] { calls(vk_merge, args({keep(vk_dict_new(vm)), from})); };
         }},
        {"load",
         [this](int64_t n) {
           std::ofstream(path_) << std::string(static_cast<size_t>(n), 'x');
           vk_obj p = s(path_);
           return [=, this] { calls(vk_load, args({p})); };
         }},
    };
  }
};

TEST_F(WorkTest, StepsGrowInProportionAndSmallWorkIsFree) {
  constexpr int64_t n = int64_t{1} << 20;
  for (const Work& w : works()) {
    const int64_t small = steps_of(w.prepare(64));
    const int64_t one = steps_of(w.prepare(n));
    const int64_t two = steps_of(w.prepare(2 * n));
    EXPECT_EQ(small, 0) << w.name;
    // At least the stated rate for the bytes (or items) of the input ...
    EXPECT_GE(one, n / VK_STEP_BYTES * 9 / 10) << w.name;
    // ... and twice the input, twice the steps.
    EXPECT_GE(two, one * 19 / 10) << w.name;
    EXPECT_LE(two, one * 21 / 10) << w.name;
  }
}

// A result is registered only once it is written, so the collection its
// registration may run cannot free what it is written from, even where
// nothing but the routine holds that any more.
TEST_F(WorkTest, ResultsAreWrittenBeforeTheyAreRegistered) {
  // Strings that survived a collection in registers and are then held by
  // nothing: the next full collection frees them.
  const auto unheld = [&](std::initializer_list<std::string> texts) {
    std::vector<vk_obj> out;
    for (const std::string& t : texts) out.push_back(str(t));
    if (vm->reg_top < static_cast<int32_t>(out.size()))
      vm->reg_top = static_cast<int32_t>(out.size());
    for (size_t i = 0; i < out.size(); i++) vm->regs[i] = out[i];
    vk_gc_full(vm);
    for (size_t i = 0; i < out.size(); i++) vm->regs[i] = vk_none;
    vm->gc_threshold = 0;
    return out;
  };
  const std::string as(1000, 'a'), bs(1000, 'b');
  auto v = unheld({as, bs});
  EXPECT_EQ(bytes(vk_add(vm, v[0], v[1])), as + bs);
  v = unheld({as});
  EXPECT_EQ(bytes(vk_mul(vm, v[0], vk_num(3))), as + as + as);
}

TEST_F(WorkTest, SortIsChargedForEveryPass) {
  // n log n: each of the log2 n merge passes moves every item once.
  vk_obj l = items(1 << 16, false);
  const int64_t steps = steps_of([&] { method(vk_sort, l, {}); });
  const int64_t moves = int64_t{16} << 16;
  EXPECT_GE(steps, moves * VK_ITEM_BYTES / VK_STEP_BYTES * 9 / 10);
  EXPECT_LE(steps, moves * VK_ITEM_BYTES / VK_STEP_BYTES * 11 / 10);
}

TEST_F(WorkTest, ABudgetStopsLongWorkPartWayAndLeavesItsInputsWhole) {
  constexpr int64_t n = int64_t{4} << 20;
  for (const Work& w : works()) {
    const auto work = w.prepare(n);
    const int64_t steps = steps_of(work);
    vk_budget_start(vm, steps / 2);
    EXPECT_RAISES(work(), kBudgetError) << w.name;
    vm->stop = VK_STOP_NONE;
    vk_budget_start(vm, 0);
    // What the work left half made is garbage the collector frees (the
    // collector checks and the shutdown check see to the rest).
    vk_gc_full(vm);
  }

  // A sort stopped part-way holds each of its items once.
  const int32_t count = 1 << 18;
  vk_obj l = items(count, false);
  std::vector<int> seen(count, 0);
  vk_budget_start(vm, 1000);
  EXPECT_RAISES(method(vk_sort, l, {}), kBudgetError);
  vm->stop = VK_STOP_NONE;
  vk_budget_start(vm, 0);
  ASSERT_EQ(l.list()->len, count);
  for (int32_t i = 0; i < count; i++) seen[static_cast<size_t>(l.list()->items[i].num())]++;
  for (int32_t i = 0; i < count; i++) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << i;
}

}  // namespace
