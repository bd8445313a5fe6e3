// Modules: import of loaded modules, of a module's files and of the driver's
// main script, the images start-up loads, exec and calls into named modules.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "support/image_asm.h"
#include "support/vm_fixture.h"
#include "vm/module.h"

namespace {

// x = 42
std::string define_x() {
  // The name goes in register 0 and the value in register 1. GSET stores the pair in the running
  // frame's globals, so the module dictionary gains x.
  return ImageAsm().op(VK_OP_REGS, 2).string(0, "x").number(1, 42).op(VK_OP_GSET, 0, 1).op(VK_OP_EOF).bytes();
}

// return 5
std::string return_five() { return ImageAsm().op(VK_OP_REGS, 1).number(0, 5).op(VK_OP_RETURN, 0).op(VK_OP_EOF).bytes(); }

// What the stand-in compiler driver was called with.
std::string driver_calls;

std::string text_of(vk_vm* vm, vk_obj v) {
  vk_obj t = vk_text(vm, v);
  return std::string(t.text(), static_cast<size_t>(t.len()));
}

// The driver's compiles, as far as import needs them: each call noted, and
// every source compiled to x = 42.
vk_obj fake_compile(vk_vm* vm, const char* name) {
  // Each call takes the next argument, so the source text must be read before the file name.
  // Swapping these two lines would swap them in the log and break the expected strings.
  vk_obj text = vk_next_param(vm);
  vk_obj fname = vk_next_param(vm);
  // Entries end in a space and pile up, so a test that compares the whole log also checks how many
  // compiles ran. One compile of m.py gives "compile_module(source, <dir>/m.py) ".
  driver_calls += std::string(name) + "(" + text_of(vm, text) + ", " + text_of(vm, fname) + ") ";
  const std::string image = define_x();
  // The bytes are copied because image is a local that dies when this function returns.
  return vk_str_copy(vm, image.data(), static_cast<int64_t>(image.size()));
}
// A native receives just the vm, so each wrapper passes the name under which its call is logged.
// That is how tests tell the two compile routes apart.
vk_obj fake_compile_module(vk_vm* vm) { return fake_compile(vm, "compile_module"); }
vk_obj fake_script_compile(vk_vm* vm) { return fake_compile(vm, "_compile"); }

// Gives each test its own directory for module files and enters a driver module whose two compile
// functions log their calls. Tests reach import and exec either directly through call() or from
// bytecode, which looks them up by name with GGET.
class ModuleTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    // mkdtemp overwrites the X's in place, so this must be a writable array, and dir can be set
    // from it after the call.
    char tmpl[] = "/tmp/vk-module-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The log is a global shared by all tests, so what an earlier test left in it has to go.
    driver_calls.clear();
    vk_obj driver = keep(vk_dict_new(vm));
    vk_set(vm, driver, vk_str_lit("compile_module"), vk_fnc_native(vm, fake_compile_module));
    vk_set(vm, driver, vk_str_lit("_compile"), vk_fnc_native(vm, fake_script_compile));
    // Import finds the driver in vm->modules under this key, so sources compiled during a test go
    // to the two functions above.
    vk_set(vm, vm->modules, vk_str_lit("py2bc"), driver);
    builtin("import", vk_import_builtin);
    builtin("exec", vk_exec_builtin);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    VmTest::TearDown();
  }

  void builtin(const char* name, vk_native routine) {
    vk_set(vm, vm->builtins, vk_str_lit(name), vk_fnc_native(vm, routine));
  }
  // Calls a native from C++ with no bytecode around it. An empty argument list gives a count of 0,
  // which is how tests reach the missing argument errors.
  vk_obj call(vk_native routine, std::initializer_list<vk_obj> args) {
    vk_obj list = vk_params_from(vm, static_cast<int32_t>(args.size()), args.begin());
    return vk_call(vm, vk_fnc_native(vm, routine), list);
  }
  vk_obj get(vk_obj d, const char* key) { return vk_get(vm, d, vk_str_lit(key)); }
  bool has(vk_obj d, vk_obj key) { return vk_has(vm, d, key).num() != 0; }
  // Compares identity, not contents: two separate dictionaries with equal entries are not the
  // same. The tags are tested first, so a value of another type gives false instead of being read
  // as a dictionary.
  static bool same(vk_obj a, vk_obj b) { return a.tag() == VK_DICT && b.tag() == VK_DICT && a.dict() == b.dict(); }
  void write_file(const std::string& name, const std::string& bytes) {
    // Binary mode keeps image bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before a test imports it.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }

  // import(name); x = that module's "x"; return x (with a handler that
  // returns 2 when the import fails).
  std::string import_and_read_x(const std::string& name) {
    // SETJMP comes before the import, so an error in the lookup, the module body or the final GET
    // lands at "failed". PARAMS packs one argument starting at register 2, CALL puts the module in
    // register 4, and GET reads x from it into register 0. Success gives 42 with define_x, failure
    // gives 2.
    return ImageAsm()
        .op(VK_OP_REGS, 6)
        .setjmp("failed")
        .string(1, "import")
        .op(VK_OP_GGET, 1, 1)
        .string(2, name)
        .op(VK_OP_PARAMS, 3, 2, 1)
        .op(VK_OP_CALL, 4, 1, 3)
        .string(5, "x")
        .op(VK_OP_GET, 0, 4, 5)
        .op(VK_OP_RETURN, 0)
        .label("failed")
        .number(0, 2)
        .op(VK_OP_RETURN, 0)
        .bytes();
  }

  // The keys of dictionary d in their order.
  std::string keys(vk_obj d) {
    std::string names;
    // The counter starts at 0 and is passed by address so that vk_iter can advance it between
    // rounds. Every key is followed by a space, the last one too, so expected strings end in a
    // space.
    vk_obj counter = vk_num(0), key;
    while (vk_iter(vm, d, &counter, &key)) names += text_of(vm, key) + " ";
    return names;
  }

  std::string dir;
  // Images given to vk_import_checked_image must outlive the interpreter.
  std::string image;
};

TEST_F(ModuleTest, ImportReturnsLoadedModulesWithoutRunningAnything) {
  vk_obj sys = call(vk_import_builtin, {vk_str_lit("sys")});
  EXPECT_TRUE(same(sys, get(vm->modules, "sys")));
  EXPECT_EQ(bytes(get(sys, "version")), "velkor 1.2+SVN");
  EXPECT_TRUE(same(call(vk_import_builtin, {vk_str_lit("BUILTINS")}), vm->builtins));
  EXPECT_EQ(vm->depth, 0);
  EXPECT_RAISES(call(vk_import_builtin, {}), "TypeError: a required argument is missing");
}

TEST_F(ModuleTest, ImageAtStartUpRunsAtOnce) {
  // The bytes go into the fixture's member, not a local, because the module's code string keeps
  // pointing at them.
  image = define_x();
  vk_obj g = vk_import_checked_image(vm, "m", reinterpret_cast<const uint8_t*>(image.data()),
                                     static_cast<int32_t>(image.size()));
  EXPECT_EQ(vm->depth, 0);
  EXPECT_TRUE(same(get(vm->modules, "m"), g));
  // The order shows the steps: the three module entries are in place before the body runs and adds
  // x.
  EXPECT_EQ(keys(g), "__name__ __code__ __dict__ x ");
  EXPECT_EQ(get(g, "x").num(), 42);
  EXPECT_EQ(bytes(get(g, "__name__")), "m");
  vk_obj code = get(g, "__code__");
  EXPECT_EQ(bytes(code), image);
  EXPECT_EQ(code.text(), image.data()) << "the image is wrapped, not copied";
  // The module dictionary holds itself under __dict__, so this is a cycle and not a copy.
  EXPECT_TRUE(same(get(g, "__dict__"), g));
}

TEST_F(ModuleTest, ImportFromRunningCodeRunsTheModuleBeforeTheNextInstruction) {
  // There is a .vkc file and no .py beside it, so the image is loaded without the driver.
  write_file("m.vkc", define_x());
  std::string name = dir + "/m";
  // The GET right after the CALL already finds x, so the module body must have finished in
  // between. Were it run later, the lookup would fail and the result would be 2.
  EXPECT_EQ(run_image(vm, import_and_read_x(name)).num(), 42);
  vk_obj g = vk_get(vm, vm->modules, str(name));
  EXPECT_EQ(bytes(get(g, "__name__")), name);
  // A second import finds the module and runs nothing.
  EXPECT_TRUE(same(call(vk_import_builtin, {str(name)}), g));
  EXPECT_EQ(vm->depth, 0);
}

TEST_F(ModuleTest, AModuleBodyErrorIsCaughtByTheImportingFrame) {
  // The body stores y and then raises with no handler of its own, so the error unwinds to the
  // SETJMP in the importing frame, which returns 2.
  write_file("bad.vkc", ImageAsm()
                            .op(VK_OP_REGS, 2)
                            .string(0, "y")
                            .number(1, 1)
                            .op(VK_OP_GSET, 0, 1)
                            .string(0, "boom")
                            .op(VK_OP_RAISE, 0)
                            .bytes());
  std::string name = dir + "/bad";
  EXPECT_EQ(run_image(vm, import_and_read_x(name)).num(), 2);
  EXPECT_EQ(text(vm->exc), "boom");
  // The module keeps what it defined before it failed.
  EXPECT_EQ(get(vk_get(vm, vm->modules, str(name)), "y").num(), 1);
}

TEST_F(ModuleTest, MissingModuleFileAddsNothing) {
  const std::string name = dir + "/nope";
  EXPECT_RAISES(call(vk_import_builtin, {str(name)}), "OSError: no module named " + name +
                                                          ": no file " + name + ".py or " + name +
                                                          ".vkc");
  // A failed lookup must leave no entry, or a later import of the same name would find a module
  // that was never loaded.
  EXPECT_FALSE(has(vm->modules, str(name)));
  EXPECT_EQ(driver_calls, "");
}

// A source is compiled by the driver's compile_module, named by its file,
// and its image cached beside it for the next import.
TEST_F(ModuleTest, AModuleSourceIsCompiledByTheDriver) {
  write_file("m.py", "source");
  const std::string name = dir + "/m";
  vk_obj g = call(vk_import_builtin, {str(name)});
  EXPECT_EQ(driver_calls, "compile_module(source, " + name + ".py) ");
  EXPECT_TRUE(same(get(vm->modules, name.c_str()), g));
  EXPECT_EQ(keys(g), "__name__ __code__ __dict__ x ");
  EXPECT_EQ(get(g, "x").num(), 42);
  std::ifstream cache(name + ".vkc", std::ios::binary);
  // The cache must hold the compiled image byte for byte. The empty braces make the end-of-stream
  // iterator, so the whole file is read.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cache), {}), define_x());
}

// The driver's main script: import with a path runs that file as the module
// of that name, made before its source is read and compiled by the
// driver's _compile; no cache is written.
TEST_F(ModuleTest, ImportWithAPathRunsTheMainScript) {
  write_file("main.py", "script");
  const std::string path = dir + "/main.py";
  vk_obj g = call(vk_import_builtin, {str("__main__"), str(path)});
  EXPECT_EQ(driver_calls, "_compile(script, " + path + ") ");
  EXPECT_TRUE(same(get(vm->modules, "__main__"), g));
  // Here __code__ follows __dict__, unlike in the other imports, because the dictionary exists
  // before there is any code to store in it.
  EXPECT_EQ(keys(g), "__name__ __dict__ __code__ x ");
  EXPECT_EQ(get(g, "x").num(), 42);
  EXPECT_FALSE(std::filesystem::exists(dir + "/main.vkc"));
  const std::string missing = dir + "/none.py";
  // A missing script is reported as FileNotFoundError with the path as given, while a module not
  // found by name raises OSError listing both files tried.
  EXPECT_RAISES(call(vk_import_builtin, {str("other"), str(missing)}),
                "FileNotFoundError: [Errno 2] No such file or directory: '" + missing + "'");
}

TEST_F(ModuleTest, ExecRunsCodeWithTheGivenGlobals) {
  vk_obj d = vk_dict_new(vm);
  std::string define_y =
      ImageAsm().op(VK_OP_REGS, 2).string(0, "y").number(1, 7).op(VK_OP_GSET, 0, 1).op(VK_OP_EOF).bytes();
  // This image ends with EOF and no RETURN, so exec yields None and its effect shows in d.
  EXPECT_EQ(call(vk_exec_builtin, {str(define_y), d}).tag(), VK_NONE);
  EXPECT_EQ(get(d, "y").num(), 7);
  // A length of 1 shows that exec adds no module entries such as __name__ to the globals it is
  // given.
  EXPECT_EQ(vk_len(vm, d).num(), 1);
  EXPECT_EQ(call(vk_exec_builtin, {str(return_five()), d}).num(), 5);
  EXPECT_EQ(vk_exec_code(vm, str(return_five()), d).num(), 5);
  EXPECT_EQ(vm->depth, 0);
}

TEST_F(ModuleTest, ExecFromRunningCodeRunsNestedAtOnce) {
  // Code and globals sit side by side in registers 2 and 3, so PARAMS can pack both from register
  // 2. Exec returns 5 into register 0 and ADD makes it 6, which works only if the nested code has
  // finished before the ADD.
  std::string outer = ImageAsm()
                          .op(VK_OP_REGS, 5)
                          .string(1, "exec")
                          .op(VK_OP_GGET, 1, 1)
                          .string(2, return_five())
                          .op(VK_OP_DICT, 3, 0, 0)
                          .op(VK_OP_PARAMS, 4, 2, 2)
                          .op(VK_OP_CALL, 0, 1, 4)
                          .number(1, 1)
                          .op(VK_OP_ADD, 0, 0, 1)
                          .op(VK_OP_RETURN, 0)
                          .bytes();
  EXPECT_EQ(run_image(vm, outer).num(), 6);
}

// Each call has one thing wrong and the rest valid, so the message can be tied to that argument.
TEST_F(ModuleTest, ExecRefusesWhatIsNotCodeOrGlobals) {
  vk_obj d = vk_dict_new(vm);
  vk_obj code = str(return_five());
  const char* bad_code = "TypeError: code must be a string";
  const char* bad_globals = "TypeError: globals must be a dictionary";
  EXPECT_RAISES(call(vk_exec_builtin, {vk_num(5), d}), bad_code);
  EXPECT_RAISES(call(vk_exec_builtin, {vk_none, d}), bad_code);
  EXPECT_RAISES(call(vk_exec_builtin, {vk_list_new(vm), d}), bad_code);
  EXPECT_RAISES(call(vk_exec_builtin, {code, vk_none}), bad_globals);
  EXPECT_RAISES(call(vk_exec_builtin, {code, vk_list_new(vm)}), bad_globals);
  EXPECT_RAISES(call(vk_exec_builtin, {code}), "TypeError: a required argument is missing");
  EXPECT_RAISES(vk_exec_code(vm, vk_num(1), d), bad_code);
  EXPECT_EQ(vm->depth, 0);
}

// A string checked whole is not checked again; a piece of it, sharing its
// block, is checked on its own.
TEST_F(ModuleTest, AnImageIsCheckedOnceAndEachPieceOnItsOwn) {
  vk_obj d = keep(vk_dict_new(vm));
  vk_obj code = keep(str(return_five()));
  EXPECT_FALSE(code.block()->h.bits & VK_STR_SOUND);
  EXPECT_EQ(vk_exec_code(vm, code, d).num(), 5);
  // The mark sits on the string's block, not on the value, so anything sharing the block sees it
  // too.
  EXPECT_TRUE(code.block()->h.bits & VK_STR_SOUND);
  EXPECT_EQ(vk_exec_code(vm, code, d).num(), 5);
  // Without its RETURN and EOF: the image ends inside the code.
  vk_obj cut = keep(vk_str_slice(vm, code, 0, code.len() - 8));
  // The shared block is the point of the test: it already carries the mark from the whole string,
  // and that must not vouch for the shorter piece.
  ASSERT_EQ(cut.block(), code.block());
  EXPECT_FALSE(vk_image_sound(cut));
  const char* invalid = "RuntimeError: invalid module image";
  EXPECT_RAISES(vk_exec_code(vm, cut, d), invalid);
}

TEST_F(ModuleTest, ImportRefusesANameThatIsNotAString) {
  for (vk_obj name : {vk_num(5), vk_none, vk_list_new(vm)}) {
    EXPECT_RAISES(call(vk_import_builtin, {name}), "TypeError: the module name must be a string");
  }
}

TEST_F(ModuleTest, CallInModuleReportsMissingNames) {
  // The KeyError names the lookup that failed: first the module itself, then the function inside a
  // module that is loaded.
  EXPECT_RAISES(vk_call_in_module(vm, "nomod", "f", vk_none), "KeyError: 'nomod'");
  EXPECT_RAISES(vk_call_in_module(vm, "sys", "nofn", vk_none), "KeyError: 'nofn'");
}

}  // namespace
