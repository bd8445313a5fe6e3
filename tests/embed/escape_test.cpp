// What an untrusted script may try against a host that runs it sandboxed,
// under a memory cap and a step budget: images that reach other frames'
// registers, loops that take no steps. Each ends in a clean error or stop,
// and the interpreter goes on answering.
#include <atomic>
#include <string>
#include <thread>

#include "embed/embed_fixture.h"

namespace {

constexpr uint64_t kBudget = 100000;
const std::string kInvalid = "RuntimeError: invalid module image";
const std::string kBudgetSpent = "RuntimeError: step budget exhausted";

velkor_value* set_flag(velkor*, int, velkor_value* const*, void* flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  return nullptr;
}

class EscapeTest : public EmbedTest {
 protected:
  void SetUp() override {
    options.sandbox = 1;
    options.memory_limit = size_t{64} << 20;
    options.step_limit = kBudget;
    EmbedTest::SetUp();
  }
  void TearDown() override {
    EXPECT_EQ(eval("1 + 1"), "2");
    EmbedTest::TearDown();
  }
};

TEST_F(EscapeTest, AnImageThatUsesRegistersBeyondItsCountIsRefused) {
  // REGS 0 for a module body that uses registers: the frame of the bound
  // call would start on top of them.
  EXPECT_EQ(run("image = compile(\"def f(self, a):\\n    return a\\ng = bind(f, 5)\\n"
                "x = g([1, 2])\\n\", \"m.py\")\n"
                "exec(image[0] + chr(0) + image[2:], {})\n"
                "survived = 1\n"),
            VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(error(), kInvalid);
  EXPECT_EQ(eval("exec(image, {})"), "None");
}

TEST_F(EscapeTest, ALoopLeftByAJumpBackTakesSteps) {
  // The jump that leaves the loop, word 21, made to jump to itself: the
  // loop's test runs for ever, and every round is a step.
  ASSERT_EQ(run("image = compile(\"for x in [1]:\\n    pass\\n\", \"m.py\")\n"
                "looping = image[:86] + chr(255) + chr(255) + image[88:]\n"),
            VELKOR_OK);
  EXPECT_EQ(run("exec(looping, {})\n"), VELKOR_ERROR_BUDGET);
  EXPECT_EQ(error(), kBudgetSpent);
  // Without a budget, an interrupt from another thread once the loop runs.
  std::atomic<bool> started{false};
  ASSERT_EQ(velkor_register(vm, "started", set_flag, &started), VELKOR_OK);
  std::thread interrupter([&] {
    while (!started.load()) std::this_thread::yield();
    velkor_interrupt(vm);
  });
  velkor_set_step_limit(vm, 0);
  EXPECT_EQ(run("started()\nexec(looping, {})\n"), VELKOR_ERROR_INTERRUPTED);
  interrupter.join();
}

// What a script stores into BUILTINS and MODULES is its own: the host's
// compile runs the compiler the executable carries all the same, under the
// budget, while the script's own compile calls use what it stored.
TEST_F(EscapeTest, TheHostsCompileIsTheCompilerTheExecutableCarries) {
  const struct {
    const char* what;
    const char* change;
  } cases[] = {
      {"compile replaced", "BUILTINS['compile'] = spin"},
      {"the tokenizer replaced", "MODULES['tokenize']['tokenize'] = spin"},
      {"the parser replaced", "import parse\nparse.parse = spin"},
      {"a builtin the compiler calls replaced", "BUILTINS['len'] = spin"},
      {"the compiler's own builtins emptied",
       "for k in [k for k in MODULES['py2bc']]:\n    MODULES['py2bc'][k] = None"},
      {"ARGV asking for no line information", "ARGV.append('-nopos')"},
  };
  for (const auto& c : cases) {
    velkor_free(vm);
    vm = velkor_new(&options);
    ASSERT_EQ(run(std::string("def spin(*a):\n    while 1:\n        pass\n") + c.change + "\n"),
              VELKOR_OK)
        << c.what << ": " << error();
    // A fresh compile, and one in a module the script knows.
    EXPECT_EQ(run("x = 6 * 7\n"), VELKOR_OK) << c.what << ": " << error();
    EXPECT_EQ(eval("x"), "42") << c.what;
    EXPECT_EQ(run("y = x[0]\n"), VELKOR_ERROR_RUNTIME) << c.what;
    EXPECT_NE(traceback().find("File \"t.py\", line 1, in ?"), std::string::npos)
        << c.what << "\n" << traceback();
  }
  // The script's own compile is what it stored.
  ASSERT_EQ(run("def mine(s, f):\n    return 'mine'\n"
                "BUILTINS['compile'] = mine\nmine = compile('x = 1', 'c.py')\n"),
            VELKOR_OK)
      << error();
  EXPECT_EQ(eval("mine"), "mine");
}

TEST_F(EscapeTest, ScriptsStillReadAndUseTheCompilerModules) {
  ASSERT_EQ(run("import tokenize\nimport parse\n"
                "n = len(tokenize.tokenize('a b'))\n"
                "tree = parse.parse('x = 1', tokenize.tokenize('x = 1'))\n"
                "same = tokenize == MODULES['tokenize']\n"),
            VELKOR_OK)
      << error();
  EXPECT_EQ(eval("n"), "2");
  EXPECT_EQ(eval("same"), "1");
  EXPECT_EQ(eval("exec(compile('return 5', 'c.py'), {})"), "5");
}

// Compiling the host's text counts against the budget like the code it
// runs: a compile the budget cannot cover stops, and so does a compile the
// script made endless.
TEST_F(EscapeTest, TheHostsCompileTakesSteps) {
  std::string source;
  for (int i = 0; i < 200; i++) source += "v" + std::to_string(i) + " = [" + std::to_string(i) + "]\n";
  velkor_set_step_limit(vm, 100);
  EXPECT_EQ(run(source), VELKOR_ERROR_BUDGET);
  EXPECT_EQ(velkor_compile(vm, source.data(), source.size(), "c.py", nullptr), VELKOR_ERROR_BUDGET);
  velkor_set_step_limit(vm, kBudget);
  EXPECT_EQ(run(source), VELKOR_OK) << error();
}

velkor_value* run_host_source(velkor* vm, int argc, velkor_value* const* argv, void*) {
  size_t n = 0;
  const char* text = argc > 0 ? velkor_to_string(argv[0], &n) : nullptr;
  if (!text || velkor_run_source(vm, "inner", text, n, "inner.py") != VELKOR_OK) {
    velkor_raise(vm, velkor_error(vm, nullptr));
  }
  return nullptr;
}

// The compiler's world can be first needed while a script calls its host.
TEST_F(EscapeTest, TheCompilersWorldIsMadeInsideACallbackToo) {
  ASSERT_EQ(velkor_register(vm, "host_run", run_host_source, nullptr), VELKOR_OK);
  ASSERT_EQ(run("BUILTINS['compile'] = None\nhost_run('z = 5')\n"), VELKOR_OK) << error();
  EXPECT_EQ(eval("z", "inner"), "5");
}

}  // namespace
