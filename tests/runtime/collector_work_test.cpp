// What the collector may skip and still keep every value in use: the part of
// the register file no frame can address, lists holding no heap value, and
// hook lookups that cannot find anything.
#include <cstdio>
#include <string>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "support/tracked.h"
#include "support/vm_fixture.h"
#include "vm/run.h"

namespace {

class CollectorWorkTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    released = 0;
  }
  // Pushes a frame over a body that only ends, with n registers.
  vk_callframe& push(int32_t n) {
    vk_frame(vm, vk_none, ending_code(), nullptr);
    vm->frames[vm->depth].nregs = n;
    return vm->frames[vm->depth];
  }
  void collect(int times) {
    for (int i = 0; i < times; i++) vk_gc_full(vm);
  }
  // Keeps v reachable from BUILTINS under name.
  void keep_as(const char* name, vk_obj v) {
    _vk_dict_store(vm, vm->builtins.dict(), vk_str_lit(name), v);
  }
};

TEST_F(CollectorWorkTest, EveryRegisterAFrameCanAddressIsScanned) {
  // R[200] lies past the frame's declared registers but inside the 256 its
  // instructions can name; frame 1's registers stay live under frame 2.
  vk_callframe& low = push(3);
  low.regs[1] = tracked(vm);
  low.regs[200] = tracked(vm);
  vk_callframe& top = push(4);
  top.regs[255] = tracked(vm);
  collect(4);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(low.regs[200].tag(), VK_DATA);
  vk_frame_pop(vm, vk_none);
  vk_frame_pop(vm, vk_none);
}

TEST_F(CollectorWorkTest, SlotsNoFrameCanReachAreDroppedAndFreed) {
  // A returning frame clears only its declared window: what it left above
  // is out of reach once it has gone, and the next collections free it.
  push(2);
  vk_callframe& inner = push(2);
  inner.regs[255] = tracked(vm);
  long slot = static_cast<long>(&inner.regs[255] - vm->regs);
  vk_frame_pop(vm, vk_none);
  vk_obj* below_reach = vm->frames[1].regs + 255;
  *below_reach = tracked(vm);  // still addressable by frame 1: kept
  collect(3);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(vm->regs[slot].tag(), VK_NONE);
  EXPECT_EQ(below_reach->tag(), VK_DATA);
  EXPECT_LE(vm->reg_top, static_cast<int32_t>(vm->frames[1].regs - vm->regs) + 256);
  vk_frame_pop(vm, vk_none);
  collect(3);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(vm->reg_top, 0);
}

TEST_F(CollectorWorkTest, ListsSkippedForHoldingNumbersStillGuardLaterStores) {
  // Each list holds only numbers when it is scanned; a heap value stored
  // afterwards by any of the list primitives must survive.
  struct Case {
    const char* name;
    void (*store)(vk_vm*, vk_obj list, vk_obj v);
  };
  const Case cases[] = {
      {"set", [](vk_vm* vm, vk_obj l, vk_obj v) { _vk_list_set(vm, l.list(), 0, v); }},
      {"push", [](vk_vm* vm, vk_obj l, vk_obj v) { _vk_list_push(vm, l.list(), v); }},
      {"insert", [](vk_vm* vm, vk_obj l, vk_obj v) { _vk_list_insert_at(vm, l.list(), 1, v); }},
      {"extend",
       [](vk_vm* vm, vk_obj l, vk_obj v) {
         vk_obj src = vk_list_from(vm, 1, &v);
         _vk_list_extend(vm, l.list(), src);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    released = 0;
    vk_obj nums[] = {vk_num(1), vk_num(2)};
    vk_obj l = vk_list_from(vm, 2, nums);
    keep_as("l", l);
    collect(2);
    c.store(vm, l, tracked(vm));
    collect(3);
    EXPECT_EQ(released, 0);
    // A copy made from the list keeps guarding what it holds.
    keep_as("copy", _vk_list_clone(vm, l));
    keep_as("l", vk_none);
    collect(3);
    EXPECT_EQ(released, 0);
    keep_as("copy", vk_none);
    collect(3);
    EXPECT_EQ(released, 1);
  }
}

TEST_F(CollectorWorkTest, HookNamesCarryTheHashOfTheirText) {
  for (const vk_hook* h : VK_HOOKS) {
    SCOPED_TRACE(h->name);
    EXPECT_EQ(vk_hook_hash(vm, *h), vk_hash(vm, vk_str_lit(h->name)));
    EXPECT_EQ(h->len, static_cast<int32_t>(std::string(h->name).size()));
  }
}

TEST_F(CollectorWorkTest, StoringAHookNameAnywhereIsNoticed) {
  // Keys become live through stores, rebuilt tables and literal
  // dictionaries alike; only the exact names count.
  int32_t before = vm->hooks_stored;
  vk_obj d = vk_dict_new(vm);
  _vk_dict_store(vm, d.dict(), vk_str_lit("__get_"), vk_num(1));
  _vk_dict_store(vm, d.dict(), vk_str_lit("__gets__"), vk_num(1));
  _vk_dict_store(vm, d.dict(), vk_str_lit("_x_get__"), vk_num(1));
  EXPECT_EQ(vm->hooks_stored & VK_HOOK_GET.bit(), before & VK_HOOK_GET.bit());
  vk_obj pair[] = {vk_str_lit("__set__"), vk_num(1)};
  vk_dict_from(vm, 1, pair);
  EXPECT_NE(vm->hooks_stored & VK_HOOK_SET.bit(), 0);
  _vk_dict_store(vm, d.dict(), vk_str_lit("__get__"), vk_num(1));
  EXPECT_NE(vm->hooks_stored & VK_HOOK_GET.bit(), 0);
}

TEST_F(CollectorWorkTest, IntegerTextMatchesTheDecimalFormat) {
  const double cases[] = {
      0, 1, -1, 9, 10, -10, 123456789, -7e9, 1e18, -1e18, 9007199254740993.0, -0x1p63, 0.0000001};
  for (double d : cases) {
    char want[32];
    std::snprintf(want, sizeof want, "%ld", static_cast<long>(vk_to_i64(d)));
    EXPECT_EQ(text(vk_num(d)), want) << d;
  }
}

}  // namespace
