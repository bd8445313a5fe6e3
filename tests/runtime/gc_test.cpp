// The collector: when values are freed, what keeps them alive, and the
// platform memory it frees them into.
#include "runtime/gc.h"

#include <cstdint>
#include <cstring>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/tracked.h"
#include "support/vm_fixture.h"
#include "vm/call.h"
#include "vm/start.h"

namespace {

class GcTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    released = 0;
  }
  void drain() {
    while (vm->grey.list.part->len > 0) _vk_gcinc(vm);
  }
};

TEST_F(GcTest, RootsOfAFreshState) {
  const _vk_list* root = vm->root.list.part;
  ASSERT_EQ(root->len, 5);
  EXPECT_EQ(root->items[0].dict.part, vm->builtins.dict.part);
  EXPECT_EQ(root->items[1].dict.part, vm->modules.dict.part);
  EXPECT_EQ(root->items[2].list.part, vm->reg_list.list.part);
  EXPECT_EQ(root->items[3].list.part, vm->param_lists.list.part);
  EXPECT_EQ(root->items[4].list.part, vm->pins.list.part);
  EXPECT_EQ(root->mark, 0);  // never registered

  const _vk_list* regs = vm->reg_list.list.part;
  EXPECT_EQ(regs->len, VK_REGISTERS);
  EXPECT_EQ(regs->cap, VK_REGISTERS);
  EXPECT_EQ(vm->regs, regs->items);
  for (int32_t i = 0; i < VK_REGISTERS; i++) ASSERT_EQ(regs->items[i].tag, VK_NONE) << i;

  const _vk_list* params = vm->param_lists.list.part;
  ASSERT_EQ(params->len, VK_PARAM_LISTS);
  for (int32_t i = 0; i < VK_PARAM_LISTS; i++) {
    ASSERT_EQ(params->items[i].tag, VK_LIST);
    EXPECT_EQ(params->items[i].list.part->len, 0);
    if (i > 0) {
      EXPECT_NE(params->items[i].list.part, params->items[i - 1].list.part);
    }
  }
  EXPECT_EQ(vm->pins.list.part->len, 0);
  EXPECT_EQ(vm->depth, 0);
  EXPECT_EQ(vm->run_depth, 0);
  EXPECT_EQ(vm->exc.tag, VK_NONE);
  EXPECT_EQ(vm->vk_chars['A'][0], 'A');
  EXPECT_EQ(vm->vk_chars[0xff][0], '\xff');
  EXPECT_EQ(vm->vk_chars[0xff][1], 0);
}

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
  _vk_list_push(vm, l.list.part, l);
  _vk_list_push(vm, l.list.part, tracked(vm));
  vk_obj d = vk_dict_new(vm);
  d.dict.part->meta = d;
  _vk_dict_store(vm, d.dict.part, str("x"), tracked(vm));
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  vk_gc_full(vm);
  EXPECT_EQ(released, 2);
}

TEST_F(GcTest, ReachableValuesSurvive) {
  vk_obj l = vk_list_new(vm);
  _vk_list_push(vm, l.list.part, tracked(vm));
  vk_obj d = vk_dict_new(vm);
  _vk_dict_store(vm, d.dict.part, tracked(vm), tracked(vm));
  d.dict.part->meta = vk_dict_new(vm);
  _vk_dict_store(vm, d.dict.part->meta.dict.part, str("m"), tracked(vm));
  _vk_list_push(vm, l.list.part, d);
  _vk_dict_store(vm, vm->builtins.dict.part, str("keep"), l);
  for (int i = 0; i < 4; i++) vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  _vk_dict_del(vm, vm->builtins.dict.part, str("keep"));
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 4);
}

TEST_F(GcTest, StoreIntoAScannedListSurvivesTheSweep) {
  vk_obj l = vk_list_new(vm);
  _vk_dict_store(vm, vm->builtins.dict.part, str("l"), l);
  vk_obj late = tracked(vm);
  vk_gc_full(vm);
  drain();  // the list is scanned (black); the late value is still white
  ASSERT_EQ(*vk_mark_of(l), 1);
  ASSERT_EQ(*vk_mark_of(late), 0);
  _vk_list_push(vm, l.list.part, late);
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(l.list.part->items[0].data.part, late.data.part);
}

TEST_F(GcTest, UnregisteredStringIsNeverFreed) {
  vk_obj s = vk_str_alloc(vm, 4);
  std::memcpy(s.string.text, "keep", 4);
  int64_t live = vm->gc_live;
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  for (int i = 0; i < 10000; i++) str("churn");  // collections started by registration
  EXPECT_EQ(bytes(s), "keep");
  EXPECT_EQ(*vk_mark_of(s), 0);
  EXPECT_GE(vm->gc_live, live);
  vk_gc_adopt(vm, s);
}

TEST_F(GcTest, RegistrationCollectsGarbageOnItsOwn) {
  int64_t live = vm->gc_live;
  int64_t most = 0;
  for (int i = 0; i < 30000; i++) {
    str("x");
    if (vm->gc_live - live > most) most = vm->gc_live - live;
  }
  // Garbage lives through at most two cycles of about 4096 registrations.
  EXPECT_LE(most, 3 * 4096);
  EXPECT_LE(vm->steps, 4096 + 512);
}

TEST_F(GcTest, LastRaisedValueStaysAlive) {
  vk_obj first = tracked(vm);
  raised([&] { vk_raise(vm, first); });
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(vm->exc.data.part, first.data.part);
  raised([&] { vk_raise(vm, tracked(vm)); });
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 1);
}

TEST_F(GcTest, PinnedValueSurvivesUntilUnpinned) {
  _vk_list* pins = vm->pins.list.part;
  EXPECT_EQ(vm->root.list.part->items[4].list.part, pins);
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

TEST_F(GcTest, MarkSortsByColour) {
  drain();
  int32_t g = vm->grey.list.part->len, b = vm->black.list.part->len;
  vk_gc_mark(vm, vk_none);
  vk_gc_mark(vm, vk_num(1));
  vk_gc_mark(vm, vk_str_lit("unowned"));
  EXPECT_EQ(vm->grey.list.part->len, g);
  EXPECT_EQ(vm->black.list.part->len, b);
  // Values from the previous cycle are unmarked until reached again.
  vk_obj s = str("s");
  vk_obj l = vk_list_new(vm);
  vk_gc_full(vm);
  drain();
  // The full collection flipped the lists: look them up again.
  _vk_list* grey = vm->grey.list.part;
  _vk_list* black = vm->black.list.part;
  g = grey->len;
  b = black->len;
  vk_gc_mark(vm, s);
  vk_gc_mark(vm, s);
  EXPECT_EQ(black->len, b + 1);
  vk_gc_mark(vm, l);
  EXPECT_EQ(grey->len, g + 1);
  _vk_gcinc(vm);
  EXPECT_EQ(grey->len, g);
  EXPECT_EQ(black->items[black->len - 1].list.part, l.list.part);
}

#ifdef VK_GC_DEBUG
TEST_F(GcTest, CheckCatchesAStoreThatSkipsTheBarrier) {
  vk_obj l = vk_list_new(vm);
  _vk_dict_store(vm, vm->builtins.dict.part, str("l"), l);
  vk_obj late = str("late");
  vk_gc_full(vm);
  drain();
  _vk_list_place(vm, l.list.part, 0, late);
  EXPECT_DEATH(vk_gc_full(vm), "a black list holds an unmarked item");
  vk_gc_mark(vm, late);  // what the barrier would have done, for the teardown
}
#endif

TEST_F(GcTest, DeleteRefusesUnknownTags) {
  int64_t live = vm->gc_live;
  EXPECT_RAISES(vk_delete(vm, vk_num(1)), "(vk_delete) TypeError: ?");
  EXPECT_RAISES(vk_delete(vm, vk_none), "(vk_delete) TypeError: ?");
  EXPECT_EQ(vm->gc_live, live);
}

// Fills a fresh state with reachable values, a cycle, a pinned-then-unpinned
// value and a raised value; returns how many tracked values it made.
int populate(vk_vm* v) {
  vk_obj l = vk_list_new(v);
  _vk_list_push(v, l.list.part, l);
  _vk_list_push(v, l.list.part, tracked(v));
  _vk_dict_store(v, v->builtins.dict.part, vk_str_lit("l"), l);
  vk_obj d = vk_dict_new(v);
  d.dict.part->meta = d;
  _vk_dict_store(v, d.dict.part, tracked(v), vk_fnc_bound(v, tracked(v), nullptr));
  _vk_dict_store(v, v->modules.dict.part, vk_str_lit("d"), d);
  { vk_pin pin(v, tracked(v)); }
  v->exc = tracked(v);
  vk_gc_mark(v, v->exc);
  for (int i = 0; i < 5000; i++) vk_str_copy(v, "x", 1);
  return 5;
}

TEST(GcShutdown, EmptyRootsAndTwoFullCollectionsFreeEverything) {
  released = 0;
  vk_vm* v = vk_vm_new();
  int made = populate(v);
  _vk_list* root = v->root.list.part;
  while (root->len > 0) _vk_list_take(v, root, 0);
  v->exc = vk_none;
  vk_gc_full(v);
  vk_gc_full(v);
  EXPECT_EQ(v->gc_live, 0);
  EXPECT_EQ(released, made);
  vk_deinit(v);
}

TEST(GcShutdown, DeinitReleasesEveryValue) {
  released = 0;
  vk_vm* v = vk_vm_new();
  int made = populate(v);
  vk_deinit(v);
  EXPECT_EQ(released, made);
}

TEST(Memory, AllocationIsZeroFilled) {
  auto* p = static_cast<unsigned char*>(vk_mem_alloc(64));
  for (int i = 0; i < 64; i++) ASSERT_EQ(p[i], 0);
  p = static_cast<unsigned char*>(vk_mem_realloc(p, 4096));
  EXPECT_EQ(p[63], 0);
  vk_mem_free(p);
  vk_mem_free(vk_mem_alloc(0));
}

TEST(Memory, ExhaustionStopsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator reports oversized requests itself";
#else
  EXPECT_EXIT(vk_mem_alloc(SIZE_MAX / 2), ::testing::ExitedWithCode(255), "velkor: out of memory");
  EXPECT_EXIT(vk_mem_realloc(nullptr, SIZE_MAX / 2), ::testing::ExitedWithCode(255),
              "velkor: out of memory");
#endif
}

}  // namespace
