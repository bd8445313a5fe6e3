/*
 * Looks up native module functions by module and name, importing a module only when the vm's
 * module table lacks it, and calls them with an argument list that is rooted first.
 */
#include "support/module_fixture.h"

#include <limits>

#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/string.h"

void ModuleTest::SetUp() {
  VmTest::SetUp();
  // Needs the vm that the base SetUp has just made, so that call comes first.
  vm->native_modules = vk_standard_modules;
}

vk_obj ModuleTest::fn(const char* module, const char* name) {
  vk_obj m = vk_str_lit(module);
  vk_obj table =
      vk_has(vm, vm->modules, m).num() != 0 ? vk_get(vm, vm->modules, m) : vk_native_import(vm, m);
  return vk_get(vm, table, vk_str_lit(name));
}

vk_obj ModuleTest::call_in(const char* module, const char* name, const std::vector<vk_obj>& args) {
  vk_obj f = fn(module, name);
  return vk_call(vm, f, keep(vk_list_from(vm, static_cast<int32_t>(args.size()), args.data())));
}

double ModuleTest::number(vk_obj v) {
  EXPECT_EQ(v.tag(), VK_NUMBER);
  return v.tag() == VK_NUMBER ? v.num() : std::numeric_limits<double>::quiet_NaN();
}
