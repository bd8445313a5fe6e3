// Module copy: the texts of its errors, Python's after the kind; what it
// refuses rather than copy otherwise than Python (files, modules, the copy
// protocol's hooks it cannot take, a memo); the depth limit; and a large
// shared structure copied through collections and stopped by a budget.
// Sharing, cycles and instances are checked against python3 by
// tests/diff/copy_structure.py.
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/module_fixture.h"
#include "vm/library.h"

namespace {

class CopyTest : public ModuleTest {
 protected:
  vk_obj deepcopy(vk_obj v) { return call_in("copy", "deepcopy", {v}); }
  vk_obj shallow(vk_obj v) { return call_in("copy", "copy", {v}); }
  // A class holding the method `hook`, whose chain ends in a root made as
  // `object` is, with object's __new__.
  vk_obj class_with(const char* hook) {
    const vk_obj root = keep(vk_object(vm));
    vk_set(vm, root, vk_str_lit("__new__"), vk_fnc_native(vm, vk_object_new));
    const vk_obj klass = keep(vk_dict_new(vm));
    klass.dict()->meta = root;
    vk_set(vm, klass, vk_str_lit(hook), fn("copy", "copy"));
    return klass;
  }
  // n lists nested one in the other.
  vk_obj nested(int32_t n) {
    vk_obj v = keep(vk_list_new(vm));
    for (int32_t i = 0; i < n; i++) v = list({v});
    return v;
  }
};

TEST_F(CopyTest, WhatPythonRefusesIsRefused) {
  const vk_obj file = keep(call(vk_open, {s("/dev/null"), s("r")}));
  const vk_obj module = keep(vk_native_import(vm, s("math")));
  const vk_obj holder = list({module});
  for (const char* f : {"copy", "deepcopy"}) {
    EXPECT_RAISES(call_in("copy", f, {file}), "TypeError: cannot pickle '_io.TextIOWrapper' object");
    EXPECT_RAISES(call_in("copy", f, {module}), "TypeError: cannot pickle 'module' object");
  }
  EXPECT_RAISES(deepcopy(holder), "TypeError: cannot pickle 'module' object");
  EXPECT_RAISES(call_in("copy", "deepcopy", {holder, vk_num(5)}),
                "AttributeError: 'int' object has no attribute 'get'");
  EXPECT_RAISES(call_in("copy", "deepcopy", {holder, keep(vk_dict_new(vm))}),
                "TypeError: deepcopy() got a dictionary for memo; keyword "
                "arguments are not taken yet");
  EXPECT_RAISES(call_in("copy", "copy", {holder, vk_none}),
                "TypeError: copy() takes at most 1 argument (2 given)");
}

TEST_F(CopyTest, HooksItCannotTakeAreRefused) {
  const struct {
    const char* hook;
    const char* function;
  } cases[] = {
      {"__deepcopy__", "deepcopy"}, {"__reduce__", "copy"},      {"__reduce_ex__", "deepcopy"},
      {"__getstate__", "copy"},     {"__setstate__", "deepcopy"}, {"__new__", "copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    const vk_obj instance = keep(vk_instance(vm, class_with(c.hook)));
    EXPECT_RAISES(call_in("copy", c.function, {instance}),
                  std::string("TypeError: ") + c.function + "() of an object whose class defines " +
                      c.hook + " is not supported yet");
  }
  // __deepcopy__ is deepcopy's alone, and object's own __new__ is no hook.
  const vk_obj instance = keep(vk_instance(vm, class_with("__deepcopy__")));
  const vk_obj copied = shallow(instance);
  EXPECT_NE(copied.dict(), instance.dict());
  EXPECT_EQ(copied.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(copied.dict()->meta.dict(), instance.dict()->meta.dict());
  // A class is its own copy.
  const vk_obj klass = class_with("__copy__");
  EXPECT_EQ(deepcopy(klass).dict(), klass.dict());
}

TEST_F(CopyTest, NestingDeeperThanPythonsLimitRaises) {
  // 1000 lists, the innermost empty.
  const vk_obj within = nested(999);
  vk_obj copied = deepcopy(within);
  int32_t depth = 0;
  for (; copied.list()->len > 0; copied = copied.list()->items[0]) depth++;
  EXPECT_EQ(depth, 999);
  EXPECT_RAISES(deepcopy(nested(1000)),
                "RecursionError: maximum recursion depth exceeded while calling a "
                "Python object");
}

TEST_F(CopyTest, LargeSharedStructuresSurviveCollectionsAndStops) {
  // n rows, each a list of a string made here and a list every row shares.
  constexpr int32_t n = 1 << 14;
  const vk_obj shared = list({vk_num(7)});
  const vk_obj rows = keep(vk_list_new(vm));
  for (int32_t i = 0; i < n; i++) {
    _vk_list_push(vm, rows.list(), list({str("row " + std::to_string(i)), shared}));
  }
  const vk_obj copied = keep(deepcopy(rows));
  vk_gc_full(vm);
  ASSERT_EQ(copied.list()->len, n);
  const _vk_list* first = copied.list()->items[0].list();
  EXPECT_NE(first->items[1].list(), shared.list());
  for (int32_t i = 0; i < n; i++) {
    const _vk_list* row = copied.list()->items[i].list();
    ASSERT_NE(row, rows.list()->items[i].list());
    ASSERT_EQ(bytes(row->items[0]), "row " + std::to_string(i));
    ASSERT_EQ(row->items[1].list(), first->items[1].list());
  }
  vk_budget_start(vm, 100);
  EXPECT_RAISES(deepcopy(rows), "RuntimeError: step budget exhausted");
  vm->stop = VK_STOP_NONE;
  vk_budget_start(vm, 0);
  vk_gc_full(vm);
}

}  // namespace
