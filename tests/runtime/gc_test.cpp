// The collector: when values are freed, what keeps them alive, how often it
// collects, and the platform memory it frees them into.
#include "runtime/gc.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/tracked.h"
#include "support/vm_fixture.h"
#include "vm/lifecycle.h"
#include "vm/run.h"

namespace {

class GcTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    released = 0;
  }
  void drain() {
    while (vm->gc_grey_len > 0) _vk_gcinc(vm);
  }
  bool marked(vk_obj v) { return v.part()->mark == vm->gc_epoch; }
};

TEST_F(GcTest, DroppedStringIsFreedBySecondFullCollection) {
  int64_t live = vm->gc_live;
  str("garbage");
  EXPECT_EQ(vm->gc_live, live + 1);
  vk_gc_full(vm);
  EXPECT_EQ(vm->gc_live, live + 1);
  vk_gc_full(vm);
  EXPECT_EQ(vm->gc_live, live);
}

TEST_F(GcTest, CyclesAreFreed) {
  vk_obj l = vk_list_new(vm);
  _vk_list_push(vm, l.list(), l);
  _vk_list_push(vm, l.list(), tracked(vm));
  vk_obj d = vk_dict_new(vm);
  d.dict()->meta = d;
  _vk_dict_store(vm, d.dict(), str("x"), tracked(vm));
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  vk_gc_full(vm);
  EXPECT_EQ(released, 2);
}

TEST_F(GcTest, ReachableValuesSurvive) {
  vk_obj l = vk_list_new(vm);
  _vk_list_push(vm, l.list(), tracked(vm));
  vk_obj d = vk_dict_new(vm);
  _vk_dict_store(vm, d.dict(), tracked(vm), tracked(vm));
  d.dict()->meta = vk_dict_new(vm);
  _vk_dict_store(vm, d.dict()->meta.dict(), str("m"), tracked(vm));
  _vk_list_push(vm, l.list(), d);
  _vk_dict_store(vm, vm->builtins.dict(), str("keep"), l);
  for (int i = 0; i < 4; i++) vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  _vk_dict_del(vm, vm->builtins.dict(), str("keep"));
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 4);
}

TEST_F(GcTest, RegisterValueDroppedBeforeMarkingStartsIsFreedAtTheNextCollection) {
  // The registers are marked when the next cycle's marking starts, not as
  // the last one ends: a value they held then and dropped before the start
  // does not outlive a second cycle (a function that makes a big table per
  // call would otherwise keep two dead ones).
  vk_frame(vm, vk_none, ending_code(), nullptr);
  vk_obj* R = vm->frames[vm->depth].regs;
  R[3] = tracked(vm);
  vk_gc_full(vm);
  R[3] = vk_none;
  EXPECT_FALSE(vm->gc_marking);
  vk_gc_full(vm);
  EXPECT_EQ(released, 1);
}

TEST_F(GcTest, ValueOfAHeldRootSurvivesTheCycleAfterItIsDropped) {
  // The other roots are marked as each cycle begins: native code that took
  // a value out of an argument list keeps it for the cycle.
  vk_obj args = vk_params_of(vm, 1, tracked(vm));
  vk_gc_full(vm);
  args.list()->len = 0;
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  vk_gc_full(vm);
  EXPECT_EQ(released, 1);
}

TEST_F(GcTest, StoreIntoAScannedListSurvivesTheSweep) {
  vk_obj l = vk_list_new(vm);
  _vk_dict_store(vm, vm->builtins.dict(), str("l"), l);
  vk_obj late = tracked(vm);
  vk_gc_full(vm);
  vk_gc_start_marking(vm);
  drain();  // the list is scanned; the late value is not marked in this cycle
  ASSERT_TRUE(marked(l));
  ASSERT_FALSE(marked(late));
  _vk_list_push(vm, l.list(), late);
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(l.list()->items[0].data(), late.data());
}

TEST_F(GcTest, ValuesOnlyInRegistersOrArgumentListsSurvive) {
  // Neither is barriered: both are marked again when a cycle ends.
  vk_frame(vm, vk_none, ending_code(), nullptr);
  vk_obj* R = vm->frames[vm->depth].regs;
  vk_gc_full(vm);
  drain();
  R[10] = tracked(vm);
  vk_obj args = vk_params_of(vm, 2, vk_num(1), vk_num(2));
  args.list()->items[1] = tracked(vm);  // a store without a mark, as PARAMS makes
  args.list()->refs = 1;
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  R[10] = vk_none;
  args.list()->len = 0;
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 2);
  vk_frame_pop(vm, vk_none);
}

TEST_F(GcTest, UnregisteredStringIsNeverFreed) {
  vk_obj s = vk_str_alloc(vm, 4);
  std::memcpy(s.text(), "keep", 4);
  int64_t live = vm->gc_live;
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  for (int i = 0; i < 100000; i++) str("churn");  // collections started by registration
  EXPECT_EQ(bytes(s), "keep");
  EXPECT_GE(vm->gc_live, live);
  vk_gc_adopt(vm, s);
}

#ifndef VK_GC_STRESS
TEST_F(GcTest, MarkingStartsOnceHalfTheBudgetIsSpent) {
  vk_gc_full(vm);
  while (vm->gc_debt < vm->gc_threshold / 2) {
    EXPECT_FALSE(vm->gc_marking);
    str("filler");
  }
  str("filler");
  EXPECT_TRUE(vm->gc_marking);
}

TEST_F(GcTest, CollectionsComeAtARateSetByTheLiveHeap) {
  // Garbage alone: the heap stays within a small bound of the minimum
  // allocation between collections.
  int64_t base = vm->heap_bytes;
  int64_t most = 0;
  for (int i = 0; i < 300000; i++) {
    str("x");
    if (vm->heap_bytes - base > most) most = vm->heap_bytes - base;
  }
  EXPECT_LE(most, 3 * VK_GC_MIN_DEBT);
  EXPECT_GT(most, VK_GC_MIN_DEBT / 2);
  // With a live heap of several megabytes, collections are that much rarer:
  // each one is paid for by as many bytes of allocation as are live.
  vk_obj big = keep(vk_list_new(vm));
  for (int i = 0; i < 400000; i++) _vk_list_push(vm, big.list(), str("live"));
  vk_gc_full(vm);
  const int64_t live = vm->heap_bytes;
  const uint64_t cycles = vm->gc_cycles;
  int64_t allocated = 0;
  for (int i = 0; i < 1000000; i++) {
    allocated += static_cast<int64_t>(VK_STR_HEADER) + 2;
    str("x");
  }
  const uint64_t ran = vm->gc_cycles - cycles;
  EXPECT_GE(ran, 1u);
  EXPECT_LE(ran, static_cast<uint64_t>(allocated / (live / 2)) + 1);
}
#endif

TEST_F(GcTest, LastRaisedValueStaysAlive) {
  vk_obj first = tracked(vm);
  raised([&] { vk_raise(vm, first); });
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(vm->exc.data(), first.data());
  raised([&] { vk_raise(vm, tracked(vm)); });
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 1);
}

TEST_F(GcTest, PinnedValueSurvivesUntilUnpinned) {
  _vk_list* pins = vm->pins.list();
  {
    vk_pin outer(vm, tracked(vm));
    {
      vk_pin inner(vm, tracked(vm));
      EXPECT_EQ(pins->len, 2);
      for (int i = 0; i < 3; i++) vk_gc_full(vm);
    }
    EXPECT_EQ(pins->len, 1);
    vk_gc_full(vm);
    vk_gc_full(vm);
    EXPECT_EQ(released, 1);
  }
  EXPECT_EQ(pins->len, 0);
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 2);
}

TEST_F(GcTest, MarkQueuesOnlyContainers) {
  drain();
  vk_gc_mark(vm, vk_none);
  vk_gc_mark(vm, vk_num(1));
  vk_gc_mark(vm, vk_str_lit("unowned"));
  EXPECT_EQ(vm->gc_grey_len, 0);
  // Values from the previous cycle are unmarked until reached again.
  vk_obj s = str("s");
  vk_obj l = vk_list_new(vm);
  vk_gc_full(vm);
  drain();
  ASSERT_FALSE(marked(s));
  vk_gc_mark(vm, s);
  vk_gc_mark(vm, s);
  EXPECT_TRUE(marked(s));
  EXPECT_EQ(vm->gc_grey_len, 0);  // a string has no children
  vk_gc_mark(vm, l);
  vk_gc_mark(vm, l);
  EXPECT_EQ(vm->gc_grey_len, 1);
  EXPECT_EQ(vm->gc_grey[0], l.part());
  _vk_gcinc(vm);
  EXPECT_EQ(vm->gc_grey_len, 0);
}

#ifdef VK_GC_CHECKS
TEST_F(GcTest, CheckCatchesAStoreThatSkipsTheBarrier) {
  vk_obj l = vk_list_new(vm);
  _vk_dict_store(vm, vm->builtins.dict(), str("l"), l);
  vk_obj late = str("late");
  vk_gc_full(vm);
  drain();
  _vk_list_place(vm, l.list(), 0, late);
  EXPECT_DEATH(vk_gc_full(vm), "a marked list holds an unmarked item");
  vk_gc_mark(vm, late);  // what the barrier would have done, for the teardown
}

TEST_F(GcTest, CheckCatchesAListFlaggedEmptyOfHeapValues) {
  vk_obj l = keep(vk_list_new(vm));
  _vk_list_push(vm, l.list(), str("s"));
  l.list()->refs = 0;
  EXPECT_DEATH(vk_gc_full(vm), "a list flagged as holding no heap value holds one");
  l.list()->refs = 1;
}

TEST_F(GcTest, CheckCatchesPinsReleasedOutOfOrder) {
  auto outer = std::make_unique<vk_pin>(vm, str("outer"));
  vk_pin inner(vm, str("inner"));
  EXPECT_DEATH(outer.reset(), "a pin is released out of order");
}

// Every teardown runs these checks: what a test leaves behind fails it.
TEST(GcShutdownCheck, CatchesWhatShutdownLeaves) {
  const auto leave = [](void (*left_behind)(vk_vm*)) {
    vk_vm* v = vk_vm_new();
    left_behind(v);
    vk_deinit(v);
  };
  EXPECT_DEATH(leave([](vk_vm* v) { vk_mem_alloc(v, 24); }), "24 bytes held after shutdown");
  EXPECT_DEATH(leave([](vk_vm* v) { new vk_pin(v, vk_num(1)); }), "1 pins held after shutdown");
}
#endif

// Fills a fresh state with reachable values, a cycle, a pinned-then-unpinned
// value and a raised value; returns how many tracked values it made.
int populate(vk_vm* v) {
  vk_obj l = vk_list_new(v);
  _vk_list_push(v, l.list(), l);
  _vk_list_push(v, l.list(), tracked(v));
  _vk_dict_store(v, v->builtins.dict(), vk_str_lit("l"), l);
  vk_obj d = vk_dict_new(v);
  d.dict()->meta = d;
  _vk_dict_store(v, d.dict(), tracked(v), vk_fnc_bound(v, tracked(v), nullptr));
  _vk_dict_store(v, v->modules.dict(), vk_str_lit("d"), d);
  { vk_pin pin(v, tracked(v)); }
  v->exc = tracked(v);
  for (int i = 0; i < 50000; i++) vk_str_copy(v, "x", 1);
  return 5;
}

TEST(GcShutdown, DeinitReleasesEveryValueAndEveryByte) {
  released = 0;
  vk_vm* v = vk_vm_new();
  int made = populate(v);
  // What deinit does before it frees the state itself.
  v->gc_no_roots = true;
  vk_gc_full(v);
  vk_gc_full(v);
  EXPECT_EQ(v->gc_live, 0);
  EXPECT_EQ(released, made);
  // The grey stack is the collector's own memory, outside the heap.
  EXPECT_EQ(v->heap_bytes, 0);
  vk_deinit(v);
}

TEST(Memory, AllocationIsZeroFilledAndCounted) {
  vk_vm* v = vk_vm_new();
  const int64_t before = v->heap_bytes;
  auto* p = static_cast<unsigned char*>(vk_mem_alloc(v, 64));
  for (int i = 0; i < 64; i++) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(v->heap_bytes, before + 64);
  p = static_cast<unsigned char*>(vk_mem_realloc(v, p, 64, 4096));
  EXPECT_EQ(p[63], 0);
  EXPECT_EQ(v->heap_bytes, before + 4096);
  vk_mem_free(v, p, 4096);
  vk_mem_free(v, vk_mem_alloc(v, 0), 0);
  EXPECT_EQ(v->heap_bytes, before);
  vk_deinit(v);
}

// Blocks outside any state have no one to raise to.
TEST(Memory, ExhaustionOutsideAStateStopsTheProcess) {
  EXPECT_EXIT(vk_mem_alloc(nullptr, SIZE_MAX / 2), ::testing::ExitedWithCode(255),
              "velkor: out of memory");
  EXPECT_EXIT(vk_mem_realloc(nullptr, nullptr, 0, SIZE_MAX / 2), ::testing::ExitedWithCode(255),
              "velkor: out of memory");
}

}  // namespace
