// Start-up: the state after the builtins are registered, loading module
// images in order, errors while they load, and the executable itself.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "api/host.h"
#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "support/child.h"
#include "support/image_asm.h"
#include "support/vm_fixture.h"
#include "vm/library.h"
#include "vm/lifecycle.h"
#include "vm/module.h"
#include "vm/start.h"

namespace {

// The tests take start-up apart and check each stage on the fixture's interpreter: the builtins
// table, ARGV, then module images loaded in order. Stages that end the process, or that build an
// interpreter of their own, run in a child, and the test compares its exit status and captured
// output. The last tests go through a shell to the built executable, so they cover the whole path
// from command words to printed result.
class StartTest : public VmTest {
 protected:
  vk_obj get(vk_obj d, const char* key) { return vk_get(vm, d, vk_str_lit(key)); }
  // Compares identity: two separate dictionaries with equal contents do not count as the same.
  static bool same(vk_obj a, vk_obj b) { return a.tag() == VK_DICT && b.tag() == VK_DICT && a.dict() == b.dict(); }
  // EXPECT_EQ does not stop the test, so the tag is tested again before fnc() is read. A name that
  // holds no function yields null and fails the caller's comparison.
  vk_native routine_of(const char* name) {
    vk_obj f = get(vm->builtins, name);
    EXPECT_EQ(f.tag(), VK_FNC) << name;
    return f.tag() == VK_FNC ? f.fnc()->native : nullptr;
  }
  // The image points into the string's own buffer, so the string must outlive every use of the
  // image; a temporary passed here would leave it dangling.
  vk_image image_of(const char* name, const std::string& bytes) {
    return {name, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())};
  }
};

TEST_F(StartTest, BuiltinsHoldTheNameTableAndObject) {
  vk_register_builtins(vm);
  // Registered in the list's order: where a name repeats, its last row wins.
  std::map<std::string, vk_native> last;
#define ROW(name, routine) last[name] = routine;
  VK_BUILTINS(ROW)
#undef ROW
  for (const auto& [name, routine] : last) EXPECT_EQ(routine_of(name.c_str()), routine) << name;
  // The table's names, object, the two dictionaries the state starts with,
  // and the fixture's list of test roots.
  EXPECT_EQ(vk_len(vm, vm->builtins).num(), static_cast<double>(last.size()) + 4);
  EXPECT_EQ(routine_of("exists"), vk_exists);
  EXPECT_EQ(routine_of("import"), vk_import_builtin);
  EXPECT_EQ(routine_of("exec"), vk_exec_builtin);
  EXPECT_EQ(routine_of("run"), vk_run_builtin);
  EXPECT_EQ(routine_of("float"), vk_float);
  EXPECT_EQ(routine_of("number"), vk_number);

  vk_obj object = get(vm->builtins, "object");
  ASSERT_EQ(object.tag(), VK_DICT);
  EXPECT_EQ(object.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(vk_len(vm, object).num(), 2);
  EXPECT_EQ(get(object, "__call__").fnc()->native, vk_object_call);
  EXPECT_EQ(get(object, "__new__").fnc()->native, vk_object_new);

  EXPECT_TRUE(same(get(vm->builtins, "BUILTINS"), vm->builtins));
  EXPECT_TRUE(same(get(vm->builtins, "MODULES"), vm->modules));
  EXPECT_TRUE(same(get(vm->modules, "BUILTINS"), vm->builtins));
  EXPECT_EQ(bytes(get(get(vm->modules, "sys"), "version")), "velkor 1.2+SVN");
  EXPECT_EQ(vk_len(vm, vm->modules).num(), 2);

  // Scripts see the names in this order (the fixture's roots come first).
  std::string names;
  vk_obj counter = vk_num(0), key;
  while (vk_iter(vm, vm->builtins, &counter, &key)) names += bytes(key) + " ";
  EXPECT_EQ(names,
            "MODULES BUILTINS test roots run_command run open exists sleep input print range min "
            "max bind copy import len assert str float system istype chr save load fpack abs int "
            "exec mtime number round ord merge getraw setmeta getmeta bool object ");
}

TEST_F(StartTest, ImagesLoadInOrderAndFindEachOther) {
  // Image b fetches "import" as a global, which has to be registered before b runs.
  vk_register_builtins(vm);
  // a: x = 42
  std::string a = ImageAsm().op(VK_OP_REGS, 2).string(0, "x").number(1, 42).op(VK_OP_GSET, 0, 1).op(VK_OP_EOF).bytes();
  // b: y = import("a")["x"]
  std::string b = ImageAsm()
                      .op(VK_OP_REGS, 5)
                      .string(0, "import")
                      .op(VK_OP_GGET, 0, 0)
                      .string(1, "a")
                      .op(VK_OP_PARAMS, 2, 1, 1)
                      .op(VK_OP_CALL, 3, 0, 2)
                      .string(4, "x")
                      .op(VK_OP_GET, 3, 3, 4)
                      .string(4, "y")
                      .op(VK_OP_GSET, 4, 3)
                      .op(VK_OP_EOF)
                      .bytes();
  // b comes second because its import looks for a while b's body is running.
  vk_image images[] = {image_of("a", a), image_of("b", b)};
  vk_load_images(vm, images, 2);
  // Both depths back at zero show that each module's frame was popped and no run loop is left
  // open.
  EXPECT_EQ(vm->depth, 0);
  EXPECT_EQ(vm->run_depth, 0);
  // a stores 42 under x in its module dictionary; b's import returns that dictionary, the item
  // read takes 42 from it, and b stores it as y.
  EXPECT_EQ(get(get(vm->modules, "b"), "y").num(), 42);
}

TEST_F(StartTest, AnErrorWhileImagesLoadIsAnErrorNothingHandles) {
  std::string bad = ImageAsm().op(VK_OP_REGS, 1).string(0, "boom").op(VK_OP_RAISE, 0).bytes();
  vk_image images[] = {image_of("bad", bad)};
  EXPECT_EQ(report_of([&] { vk_load_images(vm, images, 1); }), "\n\nException:\nboom\n");
  EXPECT_EQ(report_of([&] { vk_call_in_module(vm, "py2bc", "velkor", vk_none); }),
            "\nException:\nKeyError: 'py2bc'\n");
}

// A state made as the command line makes one holds the compiler.
TEST(Start, TheCompilerIsLoaded) {
  const char* argv[] = {"t.py"};
  velkor_options options{};
  options.argc = 1;
  options.argv = argv;
  velkor* h = velkor_new(&options);
  ASSERT_NE(h, nullptr);
  vk_vm* vm = h->vm;
  for (const char* m : {"tokenize", "parse", "encode", "py2bc"}) {
    EXPECT_EQ(vk_has(vm, vm->modules, vk_str_lit(m)).num(), 1) << m;
  }
  EXPECT_EQ(vk_has(vm, vm->builtins, vk_str_lit("compile")).num(), 1);
  // The compiler's start binds no import of its own.
  const vk_obj import = vk_get(vm, vm->builtins, vk_str_lit("import"));
  EXPECT_TRUE(import.tag() == VK_FNC && import.fnc()->native == vk_import_builtin);
  velkor_free(h);
}

// Runs the executable with the given words in a fresh folder holding t.py
// (when source is not null); returns the exit status and standard output.
ChildResult run_velkor(const std::string& words, const char* source) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/vk-main-XXXXXX";
  EXPECT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  if (source) std::ofstream(dir + "/t.py") << source;
  // The words are not quoted: the shell splits them at spaces. Changing folder first lets a script
  // be named by its relative path.
  std::string cmd = "cd " + dir + " && " VK_EXECUTABLE " " + words;
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[256];
  // Reads to the end of the output before pclose, so the executable is not cut off while still
  // writing.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // pclose waits for the command to end, so the folder is removed only after that.
  int status = pclose(p);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status));
  return {WEXITSTATUS(status), out};
}

TEST(Executable, RunsTheScriptNamedByItsFirstWord) {
  // ARGV starts with the script's name, not the executable's, hence a length of 3.
  ChildResult r = run_velkor("t.py a b", "print(ARGV[0], ARGV[1], ARGV[2], len(ARGV))\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "t.py a b 3\n");
}

// Start-up failures: the driver's frames carry no line information, so the
// report is the bare error after the traceback's empty lines.
TEST(Executable, UnhandledErrorDuringStartUpEndsWithStatus255) {
  struct Case {
    const char* words;
    const char* out;
  } cases[] = {
      {"missing.py", "\n\nException:\nOSError: no file named missing.py\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = run_velkor(c.words, nullptr);
    EXPECT_EQ(r.status, 255) << c.words;
    EXPECT_EQ(r.out, c.out) << c.words;
  }
}

}  // namespace
