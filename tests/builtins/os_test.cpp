// Module os: the texts of its errors, which name Python's exception for
// the system's reason and quote the path as Python does (each checked
// against python3 3.11), and the sandbox, which goes without the module.
// What the functions return is checked against python3 by
// tests/diff/os_files.py.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/string.h"
#include "support/module_fixture.h"
#include "vm/call.h"

namespace {

// Gives each test a temporary current directory holding full/file.txt. That one path supplies a
// directory that isn't empty and a plain file, enough to provoke most of the system errors below,
// and relative names keep the temporary path out of the expected messages.
class OsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    char tmpl[] = "/tmp/vk-os-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old_dir = std::filesystem::current_path();
    // The change of directory comes first, because the two lines after it use relative paths.
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("full");
    std::ofstream("full/file.txt") << "x";
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
    ModuleTest::TearDown();
  }
  vk_obj os(const char* name, const std::vector<vk_obj>& args) { return call_in("os", name, args); }

  std::string dir;
  std::filesystem::path old_dir;
};

TEST_F(OsTest, ErrorsNamePythonsExceptionAndThePath) {
  struct Case {
    const char* fn;
    std::vector<const char*> args;
    const char* message;
  };
  // Errno numbers are part of the texts, and 39 for a directory that isn't empty is Linux's.
  // Python has no class of its own for that one, hence the plain OSError. The paths also exercise
  // the quoting: it's/x holds a single quote and so is put in double quotes, a tab is written as
  // \t, and rename shows both of its paths.
  const Case cases[] = {
      {"remove", {"none"}, "FileNotFoundError: [Errno 2] No such file or directory: 'none'"},
      {"remove", {"full"}, "IsADirectoryError: [Errno 21] Is a directory: 'full'"},
      {"mkdir", {"full"}, "FileExistsError: [Errno 17] File exists: 'full'"},
      {"mkdir", {"it's/x"}, "FileNotFoundError: [Errno 2] No such file or directory: \"it's/x\""},
      {"makedirs", {"full/file.txt/x"}, "NotADirectoryError: [Errno 20] Not a directory: 'full/file.txt/x'"},
      {"makedirs", {"full"}, "FileExistsError: [Errno 17] File exists: 'full'"},
      {"rmdir", {"full"}, "OSError: [Errno 39] Directory not empty: 'full'"},
      {"listdir", {"full/file.txt"}, "NotADirectoryError: [Errno 20] Not a directory: 'full/file.txt'"},
      {"chdir", {"a\tb"}, "FileNotFoundError: [Errno 2] No such file or directory: 'a\\tb'"},
      {"rename",
       {"none", "other"},
       "FileNotFoundError: [Errno 2] No such file or directory: 'none' -> 'other'"},
  };
  for (const Case& c : cases) {
    // The message identifies the case better than the function would, since mkdir and makedirs
    // each appear twice.
    SCOPED_TRACE(c.message);
    std::vector<vk_obj> args;
    for (const char* a : c.args) args.push_back(s(a));
    EXPECT_RAISES(os(c.fn, args), c.message);
  }
  // path is a dictionary inside os, so its functions are fetched by hand and called with vk_call.
  // The lookup does not import os; it needs the module to be in the table by now.
  const vk_obj path = keep(vk_get(vm, vk_get(vm, vm->modules, vk_str_lit("os")), vk_str_lit("path")));
  EXPECT_RAISES(vk_call(vm, vk_get(vm, path, vk_str_lit("getsize")), list({s("none")})),
                "FileNotFoundError: [Errno 2] No such file or directory: 'none'");
  EXPECT_RAISES(vk_call(vm, vk_get(vm, path, vk_str_lit("join")), list({s("a"), vk_num(1)})),
                "TypeError: path.join: path should be string, bytes or "
                "os.PathLike, not int");
  // A number's type name follows its value: 2.5 is reported as float, where the 1 given to join
  // above is an int.
  EXPECT_RAISES(os("remove", {vk_num(2.5)}),
                "TypeError: remove: path should be string, bytes or os.PathLike, not "
                "float");
  EXPECT_RAISES(os("getenv", {vk_none}), "TypeError: str expected, not NoneType");
  // The length 3 is spelled out because a string built from the bare literal would end at the zero
  // byte, and remove would then be tried on a file named a.
  EXPECT_RAISES(os("remove", {s(std::string("a\0b", 3))}),
                "ValueError: embedded null byte");
  EXPECT_RAISES(os("makedirs", {s("new"), vk_num(511), keep(vk_dict_new(vm))}),
                "TypeError: makedirs() got a dictionary for exist_ok; keyword "
                "arguments are not taken yet");
}

// A sandbox goes without os, whose every file and process route reaches
// the host, and without time.sleep, which waits; the rest of time stays.
TEST_F(OsTest, ASandboxGoesWithoutTheHostsRoutes) {
  vm->sandboxed = true;
  // Calls the maker directly, without the search for files or the table of modules already made,
  // so the flag set above is in force when each module is built.
  EXPECT_EQ(vk_native_import(vm, vk_str_lit("os")).tag(), VK_NONE);
  const vk_obj time = keep(vk_native_import(vm, vk_str_lit("time")));
  ASSERT_EQ(time.tag(), VK_DICT);
  EXPECT_EQ(vk_has(vm, time, vk_str_lit("sleep")).num(), 0);
  // Shows that leaving out sleep did not cost the module its other functions.
  EXPECT_EQ(vk_has(vm, time, vk_str_lit("monotonic")).num(), 1);
  vm->sandboxed = false;
}

}  // namespace
