// Function and data values, binding, and the argument lists native
// routines read their arguments from.
#include "runtime/function.h"

#include <vector>

#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "support/vm_fixture.h"

namespace {

// Shared by the tests below. It holds the arguments of the latest record_args call only, so read
// it before the next call.
std::vector<vk_obj> seen;

// Records every argument it was given, leaving none behind.
vk_obj record_args(vk_vm* vm) {
  // Clearing first keeps indices and the returned count to one call. The loop ends because each
  // vk_next_param shortens the list.
  seen.clear();
  while (vm->params.list()->len > 0) seen.push_back(vk_next_param(vm));
  return vk_num(static_cast<double>(seen.size()));
}

vk_obj other_routine(vk_vm*) { return vk_none; }

int released = 0;
void count_release(vk_vm*, vk_obj) { released++; }

using FunctionTest = VmTest;

TEST_F(FunctionTest, ConstructorsSetFlagsAndParts) {
  vk_obj code = str("body");
  vk_obj globals = vk_dict_new(vm);
  vk_obj f = vk_fnc_code(vm, code, globals);
  EXPECT_EQ(f.flags(), VK_FNC_BYTECODE);
  EXPECT_EQ(f.fnc()->native, nullptr);
  EXPECT_EQ(f.fnc()->code.block(), code.block());
  EXPECT_EQ(f.fnc()->globals.dict(), globals.dict());
  EXPECT_EQ(f.fnc()->self.tag(), VK_NONE);

  vk_obj n = vk_fnc_native(vm, record_args);
  // An unbound native function has no flag at all; only the missing VK_FNC_BYTECODE tells it from
  // a code function.
  EXPECT_EQ(n.flags(), 0);
  EXPECT_EQ(n.fnc()->native, record_args);
  EXPECT_EQ(n.fnc()->code.tag(), VK_NONE);
  EXPECT_EQ(n.fnc()->globals.tag(), VK_NONE);

  vk_obj self = vk_list_new(vm);
  vk_obj m = vk_fnc_bound(vm, self, record_args);
  EXPECT_EQ(m.flags(), VK_FNC_BOUND);
  EXPECT_EQ(m.fnc()->self.list(), self.list());
  // Binding the same routine to the same self twice makes two separate function blocks, so
  // identity can't be used to compare methods.
  EXPECT_NE(vk_fnc_bound(vm, self, record_args).fnc(), m.fnc());
}

TEST_F(FunctionTest, RebindKeepsTheRoutineAndReplacesSelf) {
  vk_obj code = str("body");
  vk_obj globals = vk_dict_new(vm);
  vk_obj f = vk_fnc_code(vm, code, globals);
  vk_obj obj = vk_dict_new(vm);
  vk_obj m = vk_fnc_rebind(vm, f, obj);
  EXPECT_EQ(m.flags(), VK_FNC_BYTECODE | VK_FNC_BOUND);
  EXPECT_NE(m.fnc(), f.fnc());
  EXPECT_EQ(m.fnc()->code.text(), code.text());
  EXPECT_EQ(m.fnc()->globals.dict(), globals.dict());
  EXPECT_EQ(m.fnc()->self.dict(), obj.dict());
  // Rebinding builds a new block, so the function it started from stays unbound.
  EXPECT_EQ(f.fnc()->self.tag(), VK_NONE);

  // Rebinding a function already bound to 1 swaps the self out; it does not nest or keep the old
  // one.
  vk_obj again = vk_fnc_rebind(vm, vk_fnc_bound(vm, vk_num(1), other_routine), obj);
  EXPECT_EQ(again.flags(), VK_FNC_BOUND);
  EXPECT_EQ(again.fnc()->native, other_routine);
  EXPECT_EQ(again.fnc()->self.dict(), obj.dict());
  EXPECT_RAISES(vk_fnc_rebind(vm, vk_num(1), obj), "TypeError: unexpected type");
}

TEST_F(FunctionTest, CallNativePassesBoundSelfFirst) {
  vk_obj self = str("me");
  vk_params_of(vm, 2, vk_num(1), vk_num(2));
  // The bound self goes ahead of the listed arguments: "me", 1, 2 makes three, with 2 at index 2.
  vk_obj r = _vk_call_native(vm, vk_fnc_bound(vm, self, record_args));
  EXPECT_EQ(r.num(), 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(bytes(seen[0]), "me");
  EXPECT_EQ(seen[2].num(), 2);

  vk_params_of(vm, 1, vk_num(5));
  EXPECT_EQ(_vk_call_native(vm, vk_fnc_native(vm, record_args)).num(), 1);
  EXPECT_EQ(seen[0].num(), 5);
}

TEST_F(FunctionTest, ArgumentListsArePerDepthAndReused) {
  vk_obj at0 = vk_params_of(vm, 3, vk_num(1), vk_num(2), vk_num(3));
  EXPECT_EQ(at0.list(), vm->param_lists[0].list());
  EXPECT_EQ(vm->params.list(), at0.list());
  // Kept to show that refilling the list later with two values reuses the room made for three.
  int32_t cap = at0.list()->cap;

  // The depth is set by hand to pick another slot without pushing frames, and must return to 0
  // before slot 0 is checked again.
  vm->depth = 7;
  vk_obj at7 = vk_params_begin(vm);
  EXPECT_EQ(at7.list(), vm->param_lists[7].list());
  EXPECT_EQ(at7.list()->len, 0);
  vm->depth = 0;

  vk_obj values[] = {str("a"), vk_none};
  vk_obj again = vk_params_from(vm, 2, values);
  EXPECT_EQ(again.list(), at0.list());
  EXPECT_EQ(again.list()->len, 2);
  EXPECT_EQ(again.list()->cap, cap);
  EXPECT_EQ(bytes(again.list()->items[0]), "a");
}

TEST_F(FunctionTest, TakingArguments) {
  vk_params_of(vm, 2, vk_num(1), str("s"));
  EXPECT_EQ(vk_next_param(vm).num(), 1);
  // The failed type check still consumes the string. The list is then empty, so vk_next_or gives
  // its fallback 9 and vk_next_param raises.
  EXPECT_RAISES(vk_next_typed(vm, VK_NUMBER), "TypeError: unexpected type");
  EXPECT_EQ(vk_next_or(vm, vk_num(9)).num(), 9);
  EXPECT_RAISES(vk_next_param(vm), "TypeError: a required argument is missing");

  vk_params_of(vm, 2, vk_num(1), str("s"));
  EXPECT_EQ(vk_next_or(vm, vk_none).num(), 1);
  EXPECT_EQ(bytes(vk_next_typed(vm, VK_STRING)), "s");
  EXPECT_EQ(vm->params.list()->len, 0);

  EXPECT_EQ(vk_type(vm, VK_LIST, vm->params).list(), vm->params.list());
  EXPECT_RAISES(vk_type(vm, VK_DICT, vk_none), "TypeError: unexpected type");
}

TEST_F(FunctionTest, DataValues) {
  int cell = 0;
  vk_obj d = vk_data_new(vm, VK_FILE_SUBTYPE, &cell);
  EXPECT_EQ(d.subtype(), VK_FILE_SUBTYPE);
  EXPECT_EQ(d.data()->ptr, &cell);
  EXPECT_EQ(d.data()->release, nullptr);
  // A new value carries the current epoch and so counts as marked, which is why dropped values can
  // take two full collections to go.
  EXPECT_EQ(d.part()->mark, vm->gc_epoch);
}

TEST_F(FunctionTest, MethodKeepsItsObjectAlive) {
  released = 0;
  vk_obj obj = vk_data_new(vm, 1, nullptr);
  obj.data()->release = count_release;
  vk_obj m = vk_fnc_bound(vm, obj, other_routine);
  // The builtins entry is the only lasting path to the object: dict to method, method to its self.
  _vk_dict_store(vm, vm->builtins.dict(), str("m"), m);
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  EXPECT_EQ(released, 0);
  _vk_dict_del(vm, vm->builtins.dict(), str("m"));
  // The first collection may still find the method marked from the current cycle; the second frees
  // it, and release must run exactly once.
  vk_gc_full(vm);
  vk_gc_full(vm);
  EXPECT_EQ(released, 1);
}

}  // namespace
