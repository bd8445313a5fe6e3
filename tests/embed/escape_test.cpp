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
const std::string kInvalid = "(vk_verify) RuntimeError: invalid module image";
const std::string kBudgetSpent = "(vk_budget) RuntimeError: step budget exhausted";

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

}  // namespace
