// The sandbox: no builtin that reaches the host system, and import through
// the host's callback only.
#include <map>
#include <string>

#include "embed/embed_fixture.h"

namespace {

const char* const host_builtins[] = {"open",   "load",        "save", "exists", "mtime",
                                     "system", "run_command", "run",  "input",  "sleep"};

struct Sources {
  std::map<std::string, std::string> modules;
  std::map<std::string, int> asked;
};

const char* supply(void* userdata, const char* name, size_t* length) {
  auto* s = static_cast<Sources*>(userdata);
  s->asked[name]++;
  auto it = s->modules.find(name);
  if (it == s->modules.end()) return nullptr;
  *length = it->second.size();
  return it->second.data();
}

class SandboxTest : public EmbedTest {
 protected:
  void SetUp() override {
    sources.modules["helper"] = "def double(x):\n    return 2 * x\nloaded = 1\n";
    sources.modules["broken"] = "def (\n";
    options.sandbox = 1;
    options.import_source = supply;
    options.import_userdata = &sources;
    EmbedTest::SetUp();
  }
  Sources sources;
};

TEST_F(SandboxTest, HostBuiltinsAreOrdinaryNameErrors) {
  velkor* open_vm = velkor_new(nullptr);
  for (const char* name : host_builtins) {
    EXPECT_EQ(run(std::string("f = ") + name + "\n"), VELKOR_ERROR_RUNTIME) << name;
    EXPECT_EQ(error(), std::string("NameError: name '") + name + "' is not defined");
    // Outside a sandbox every one of them is there.
    const std::string check = std::string("x = ") + name + "\n";
    EXPECT_EQ(velkor_run_source(open_vm, nullptr, check.data(), check.size(), nullptr), VELKOR_OK)
        << name;
  }
  velkor_free(open_vm);
  // What reaches no host stays.
  EXPECT_EQ(eval("len(range(3)) + len(str(12))"), "5");
  EXPECT_EQ(eval("exec(compile('return 7', 'c.py'), {})"), "7");
}

TEST_F(SandboxTest, ImportAsksTheHostOnceForEachModule) {
  ASSERT_EQ(run("import helper\nfrom helper import double\nr = helper.double(4) + double(1)\n"),
            VELKOR_OK)
      << error();
  EXPECT_EQ(eval("r"), "10");
  EXPECT_EQ(sources.asked["helper"], 1);
  EXPECT_EQ(eval("MODULES['helper']['loaded']"), "1");
}

TEST_F(SandboxTest, ImportFailures) {
  struct Case {
    const char* source;
    std::string error;  // its start
  } cases[] = {
      {"import nosuch\n", "OSError: no module named nosuch"},
      // os reaches the host in every route: a sandbox has no such module.
      {"import os\n", "OSError: no module named os"},
      {"import broken\n", "error: "},
      {"x = BUILTINS['import'](5)\n", "TypeError: module name must be a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.source), VELKOR_ERROR_RUNTIME) << c.source;
    EXPECT_EQ(error().substr(0, c.error.size()), c.error) << c.source;
  }
  // A module that failed to compile is not left half made.
  EXPECT_EQ(eval("'broken' in MODULES"), "0");
  EXPECT_EQ(eval("'nosuch' in MODULES"), "0");
}

// In a sandbox import reads no file: a path given to it is not looked at,
// and the driver's main-script import finds none of the builtins it needs.
TEST_F(SandboxTest, TheFileImportIsOutOfReach) {
  EXPECT_EQ(run("BUILTINS['import']('nosuch', 't.py')\n"), VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(error(), "OSError: no module named nosuch");
  EXPECT_EQ(sources.asked["nosuch"], 1);
  EXPECT_EQ(run("MODULES['py2bc']['import_fname']('t.py', 'm')\n"), VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(error(), "NameError: name 'exists' is not defined");
}

TEST(Sandbox, WithoutACallbackEveryNewImportIsRefused) {
  velkor_options options{};
  options.sandbox = 1;
  velkor* vm = velkor_new(&options);
  const std::string src = "import tokenize\nimport nosuch\n";
  EXPECT_EQ(velkor_run_source(vm, nullptr, src.data(), src.size(), nullptr), VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(std::string(velkor_error(vm, nullptr)), "OSError: no module named nosuch");
  velkor_free(vm);
}

}  // namespace
