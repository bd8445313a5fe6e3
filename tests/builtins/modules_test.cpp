// Native modules as `import` finds them: made on the first import of a name
// that no file answers, and only from the state's own table.
#include "builtins/modules.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/image_asm.h"
#include "support/module_fixture.h"

namespace {

// x = 42
std::string define_x() {
  // Register 0 holds the name and register 1 the value, and GSET joins the two, so REGS asks for 2
  // registers. The 42 must stay the number that from_file() looks for, or a module read from a
  // file would no longer be told from a native one.
  return ImageAsm().op(VK_OP_REGS, 2).string(0, "x").number(1, 42).op(VK_OP_GSET, 0, 1).op(VK_OP_EOF).bytes();
}

// The driver's compile, as far as these tests need it: every source is x = 42.
vk_obj driver_compile(vk_vm* vm) {
  const std::string image = define_x();
  // The length goes with the pointer because an image is binary and may hold zero bytes, and the
  // local string it comes from ends with this call.
  return vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size()));
}

// Runs each test in an empty temporary directory, so the relative names a test writes, such as
// random.py, are the files its import finds and nothing left by another test can answer instead.
class NativeImportTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    vk_obj driver = keep(vk_dict_new(vm));
    vk_set(vm, driver, vk_str_lit("compile_module"), vk_fnc_native(vm, driver_compile));
    vk_set(vm, vm->modules, vk_str_lit("py2bc"), driver);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vk-modules-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // The process steps out of the directory before it is deleted; otherwise the next SetUp would
    // ask for a current path that no longer exists.
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
    ModuleTest::TearDown();
  }

  vk_obj import(vk_obj name) { return call(vk_import_builtin, {name}); }
  // Looks in the table without importing, so asking whether a module exists does not make it.
  bool in_modules(const char* name) { return vk_has(vm, vm->modules, vk_str_lit(name)).num() != 0; }
  // Whether module m came from a file, which defines x.
  bool from_file(vk_obj m) { return m.is(VK_DICT) && vk_get(vm, m, vk_str_lit("x")).num() == 42; }
  static std::string missing(const std::string& name) {
    return "OSError: no module named " + name + ": no file " + name + ".py or " + name +
           ".vkc";
  }

  std::string dir;
  std::filesystem::path old_dir;
};

TEST_F(NativeImportTest, ModulesAreMadeOnTheirFirstImportOnly) {
  EXPECT_FALSE(in_modules("math"));
  vk_obj m = import(s("math"));
  ASSERT_EQ(m.tag(), VK_DICT);
  EXPECT_EQ(vk_cmp(vm, vk_get(vm, vm->modules, vk_str_lit("math")), m), 0);
  EXPECT_EQ(text(vk_get(vm, m, vk_str_lit("__name__"))), "math");
  // A module is its own __dict__: the entry leads back to the same dictionary.
  EXPECT_EQ(vk_cmp(vm, vk_get(vm, m, vk_str_lit("__dict__")), m), 0);
  for (const vk_named_routine& f : vk_math_module.functions) {
    SCOPED_TRACE(f.name);
    vk_obj v = vk_get(vm, m, vk_str_lit(f.name));
    ASSERT_EQ(v.tag(), VK_FNC);
    EXPECT_EQ(vk_fnc_routine(v), f.routine);
  }
  for (const vk_module_constant& c : vk_math_module.constants) {
    vk_obj v = vk_get(vm, m, vk_str_lit(c.name));
    // A value that differs from itself is NaN. It can't be compared with ==, so for such a
    // constant only the number tag is checked.
    EXPECT_TRUE(v.is(VK_NUMBER) && (v.num() == c.value || c.value != c.value)) << c.name;
  }
  // The 2 are __name__ and __dict__. With each function and constant already found above, an equal
  // count shows that the module holds nothing else.
  EXPECT_EQ(static_cast<size_t>(m.dict()->len),
            2 + vk_math_module.functions.size() + vk_math_module.constants.size());
  EXPECT_FALSE(in_modules("time"));
  EXPECT_FALSE(in_modules("random"));
  // A file that appears later changes nothing: MODULES answers first.
  std::ofstream("math.py") << "x = 1\n";
  EXPECT_EQ(vk_cmp(vm, import(s("math")), m), 0);
}

TEST_F(NativeImportTest, AScriptsOwnFilesComeFirst) {
  std::ofstream("random.py") << "x = 42\n";
  std::ofstream("time.vkc", std::ios::binary) << define_x();
  EXPECT_TRUE(from_file(import(s("random"))));
  EXPECT_TRUE(from_file(import(s("time"))));
  EXPECT_RAISES(import(s("nosuch")), missing("nosuch"));
  EXPECT_RAISES(import(vk_num(5)), "TypeError: the module name must be a string");
  EXPECT_FALSE(in_modules("nosuch"));
}

TEST_F(NativeImportTest, AHostCanLeaveModulesOut) {
  vm->native_modules = {};
  EXPECT_RAISES(import(s("math")), missing("math"));
  EXPECT_EQ(vk_native_import(vm, vk_str_lit("math")).tag(), VK_NONE);
  // Static, so that the array outlives the test body: TearDown still works with the state whose
  // table was set from it.
  static const vk_native_module* const without_time[] = {&vk_math_module, &vk_random_module};
  vm->native_modules = without_time;
  EXPECT_RAISES(import(s("time")), missing("time"));
  // The same name failed above under the empty table, so a refused import must not be remembered.
  EXPECT_EQ(import(s("math")).tag(), VK_DICT);
  EXPECT_EQ(import(s("random")).tag(), VK_DICT);
}

}  // namespace
