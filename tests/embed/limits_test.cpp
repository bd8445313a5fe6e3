// Limits a host puts on scripts: the memory cap, the step budget and the
// interrupt.
#include <signal.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "embed/embed_fixture.h"
#include "support/child.h"
#include "support/image_asm.h"

namespace {

const std::string memory_error = "MemoryError: memory limit reached";
const std::string budget_error = "RuntimeError: step budget exhausted";
const std::string interrupt_error = "KeyboardInterrupt";

// The innermost traceback entry's location line ("" for none).
std::string last_place(const std::string& traceback) {
  const size_t at = traceback.rfind("File \"");
  return at == std::string::npos ? "" : traceback.substr(at, traceback.find('\n', at) - at);
}

// Allocates at many places: list growth, strings, dictionaries, a join.
const std::string builder =
    "words = []\n"
    "for i in range(2000):\n"
    "    words.append(str(i) * 3)\n"
    "d = {}\n"
    "for w in words:\n"
    "    d[w] = [w, len(w)]\n"
    "s = '-'.join(words)\n"
    "total = len(s) + len(d)\n";
const std::string builder_total = "24669";

TEST(EmbedMemory, CapSteppedDownFailsCleanlyAtEachAllocation) {
  velkor* probe = velkor_new(nullptr);
  const size_t start = velkor_memory_used(probe);
  ASSERT_EQ(velkor_run_source(probe, nullptr, builder.data(), builder.size(), "b.py"), VELKOR_OK);
  const size_t need = velkor_memory_used(probe) - start;
  velkor_free(probe);

  std::set<std::string> places;
  int failed = 0, passed = 0;
  const size_t step = need / 60;
  for (size_t cap = start + need + step; cap > start + step; cap -= step) {
    velkor_options options{};
    options.memory_limit = cap;
    velkor* vm = velkor_new(&options);
    ASSERT_NE(vm, nullptr) << cap;
    const velkor_status st = velkor_run_source(vm, nullptr, builder.data(), builder.size(), "b.py");
    std::string tb;
    if (st == VELKOR_OK) {
      passed++;
    } else {
      failed++;
      EXPECT_EQ(st, VELKOR_ERROR_MEMORY) << cap;
      EXPECT_EQ(velkor_error(vm, nullptr), memory_error) << cap;
      size_t n = 0;
      const char* text = velkor_traceback(vm, &n);
      places.insert(last_place(std::string(text, n)));
      EXPECT_LE(velkor_memory_used(vm), cap);
      // Usable again once the cap allows it.
      velkor_set_memory_limit(vm, 0);
      EXPECT_EQ(velkor_run_source(vm, nullptr, builder.data(), builder.size(), "b.py"), VELKOR_OK);
    }
    velkor_value* total = velkor_get_global(vm, nullptr, "total");
    if (velkor_type_of(total) == VELKOR_NUMBER) {
      EXPECT_EQ(std::to_string(static_cast<long>(velkor_to_number(total))), builder_total);
    }
    velkor_release(vm, total);
    velkor_free(vm);
  }
  EXPECT_GT(passed, 0);
  EXPECT_GT(failed, 10);
  // The compiler's own frames have no lines: "" counts as a place too.
  EXPECT_GE(places.size(), 3u);
}

// The compiler reports whatever stops a translation as a compile error; a
// compile stopped by the cap, wherever in the compiler that happens, is a
// memory error all the same.
TEST(EmbedMemory, CompileOutOfMemoryIsAMemoryError) {
  velkor* probe = velkor_new(nullptr);
  const size_t start = velkor_memory_used(probe);
  velkor_value* image = nullptr;
  ASSERT_EQ(velkor_compile(probe, builder.data(), builder.size(), "b.py", &image), VELKOR_OK);
  const size_t need = velkor_memory_used(probe) - start;
  velkor_release(probe, image);
  velkor_free(probe);

  int failed = 0;
  const size_t step = need / 200 + 1;
  for (size_t cap = start + need; cap > start + step; cap -= step) {
    velkor_options options{};
    options.memory_limit = cap;
    velkor* vm = velkor_new(&options);
    ASSERT_NE(vm, nullptr) << cap;
    const velkor_status st = velkor_compile(vm, builder.data(), builder.size(), "b.py", nullptr);
    if (st != VELKOR_OK) {
      failed++;
      EXPECT_EQ(st, VELKOR_ERROR_MEMORY) << cap;
      EXPECT_EQ(velkor_error(vm, nullptr), memory_error) << cap;
    }
    velkor_free(vm);
  }
  EXPECT_GT(failed, 100);
}

class EmbedLimitTest : public EmbedTest {};

TEST_F(EmbedLimitTest, ScriptsCatchARefusedAllocation) {
  velkor_set_memory_limit(vm, velkor_memory_used(vm) + (size_t{8} << 20));
  struct Case {
    const char* what;
    const char* attempt;
  } cases[] = {
      {"a huge range", "range(2147483647)"},
      {"a long string", "'x' * 100000000"},
      {"a growing list", "l = []\n    while 1:\n        l.append(l)"},
  };
  for (const Case& c : cases) {
    const std::string src = std::string("caught = 0\ntry:\n    ") + c.attempt +
                            "\nexcept:\n    caught = 1\nafter = range(1000)\n";
    ASSERT_EQ(run(src), VELKOR_OK) << c.what << ": " << error();
    EXPECT_EQ(eval("caught"), "1") << c.what;
  }
  // Uncaught, it ends the call with its own status.
  EXPECT_EQ(run("x = 'y' * 100000000\n"), VELKOR_ERROR_MEMORY);
  EXPECT_EQ(error(), memory_error);
  EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 1, in ?");
}

// Without a cap, a request larger than the machine's memory and swap is
// refused as well, instead of ending the process.
TEST_F(EmbedLimitTest, ARequestTheMachineCannotMeetIsCatchable) {
  struct sysinfo info;
  ASSERT_EQ(sysinfo(&info), 0);
  const double machine =
      (static_cast<double>(info.totalram) + static_cast<double>(info.totalswap)) * info.mem_unit;
  // range(2147483647) asks for 2^31 - 1 items of 16 bytes at once.
  if (machine >= 2147483647.0 * 16) GTEST_SKIP() << "this machine could meet the request";
  ASSERT_EQ(run("try:\n    r = range(2147483647)\nexcept:\n    r = 'caught'\n"), VELKOR_OK);
  EXPECT_EQ(eval("r"), "caught");
  EXPECT_EQ(run("r = range(2147483647)\n"), VELKOR_ERROR_MEMORY);
  EXPECT_EQ(error(), "MemoryError: out of memory");
}

TEST_F(EmbedLimitTest, StepBudgetStopsEveryKindOfRunawayScript) {
  velkor_set_step_limit(vm, 100000);
  struct Case {
    const char* what;
    const char* source;
    const char* place;  // the innermost traceback entry
  } cases[] = {
      {"endless loop", "x = 0\nwhile 1:\n    x = x + 1\n", "File \"t.py\", line 3, in ?"},
      {"loop that catches every error",
       "while 1:\n    try:\n        while 1:\n            pass\n    except:\n        pass\n",
       "File \"t.py\", line 4, in ?"},
      // The plain form makes the list first, which is charged too (a step
      // for every 16 items): 62500 of the steps, and the loop runs out of
      // the rest.
      {"long range", "for i in range(1000000):\n    pass\n", "File \"t.py\", line 2, in ?"},
      {"recursion without loops",
       "def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - 2)\n"
       "fib(60)\n",
       "File \"t.py\", line 4, in fib"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.source), VELKOR_ERROR_BUDGET) << c.what;
    EXPECT_EQ(error(), budget_error) << c.what;
    EXPECT_EQ(last_place(traceback()), c.place) << c.what << "\n" << traceback();
  }
  // The budget is per call: work well inside it succeeds call after call.
  for (int i = 0; i < 5; i++) {
    ASSERT_EQ(run("n = 0\nfor i in range(20000):\n    n = n + i\n"), VELKOR_OK) << i;
  }
  EXPECT_EQ(eval("n"), "199990000");
  velkor_set_step_limit(vm, 0);
  EXPECT_EQ(run("for i in range(500000):\n    pass\n"), VELKOR_OK);
}

// Loops no compiler output holds but an image may: a comparison whose
// branch jumps back, a jump to itself, a handler that raises again.
TEST_F(EmbedLimitTest, StepBudgetStopsTheLoopsOfAnyImage) {
  velkor_set_step_limit(vm, 20000);
  ImageAsm branch_back, self_jump, handler_loop;
  branch_back.op(VK_OP_REGS, 4).number(1, 1).number(2, 2).label("top");
  branch_back.op(VK_OP_LT, 3, 1, 2).op(VK_OP_IFN, 3).jump("top").op(VK_OP_EOF);
  self_jump.op(VK_OP_REGS, 1).label("top").jump("top");
  handler_loop.op(VK_OP_REGS, 2).string(1, "again").label("top").op(VK_OP_PASS);
  handler_loop.setjmp("top").op(VK_OP_RAISE, 1);
  for (const ImageAsm* a : {&branch_back, &self_jump, &handler_loop}) {
    const std::string bytes = a->bytes();
    velkor_value* image = velkor_string(vm, bytes.data(), bytes.size());
    EXPECT_EQ(velkor_run_image(vm, "m", image), VELKOR_ERROR_BUDGET) << error();
    velkor_release(vm, image);
  }
}

velkor_value* call_back(velkor* vm, int, velkor_value* const* argv, void*) {
  EXPECT_EQ(velkor_call(vm, argv[0], 0, nullptr, nullptr), VELKOR_ERROR_BUDGET);
  // Script code asked for while the stop is under way is refused; values
  // can still be made.
  EXPECT_EQ(velkor_call(vm, argv[0], 0, nullptr, nullptr), VELKOR_ERROR_BUDGET);
  EXPECT_EQ(velkor_eval(vm, nullptr, "1", 1, nullptr), VELKOR_ERROR_BUDGET);
  velkor_value* text = velkor_string(vm, "made", 4);
  EXPECT_EQ(velkor_length(text), 4u);
  return text;
}

// A stop inside a native callback ends the whole host call: the script
// that called the native does not go on.
TEST_F(EmbedLimitTest, StopEndsEveryNestedCall) {
  ASSERT_EQ(velkor_register(vm, "call_back", call_back, nullptr), VELKOR_OK);
  velkor_set_step_limit(vm, 50000);
  EXPECT_EQ(run("def spin():\n    while 1:\n        pass\n"
                "try:\n    call_back(spin)\nexcept:\n    pass\nreached = 1\n"),
            VELKOR_ERROR_BUDGET);
  EXPECT_EQ(velkor_get_global(vm, nullptr, "reached"), nullptr);
  EXPECT_EQ(eval("1 + 1"), "2");
}

// The script tells the host it runs; another thread then interrupts it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool running = false;
};

velkor_value* started(velkor*, int, velkor_value* const*, void* userdata) {
  auto* gate = static_cast<Gate*>(userdata);
  std::lock_guard<std::mutex> lock(gate->m);
  gate->running = true;
  gate->cv.notify_all();
  return nullptr;
}

// A thread that interrupts vm once the script has called started() and
// then run on for a while.
std::thread interrupt_after_start(Gate& gate, velkor* vm, std::chrono::milliseconds after) {
  return std::thread([&gate, vm, after] {
    std::unique_lock<std::mutex> lock(gate.m);
    gate.cv.wait(lock, [&] { return gate.running; });
    lock.unlock();
    std::this_thread::sleep_for(after);
    velkor_interrupt(vm);
  });
}

TEST_F(EmbedLimitTest, InterruptFromAnotherThreadStopsALoop) {
  Gate gate;
  ASSERT_EQ(velkor_register(vm, "started", started, &gate), VELKOR_OK);
  std::thread interrupter = interrupt_after_start(gate, vm, std::chrono::milliseconds(0));
  const velkor_status st = run("started()\nx = 0\nwhile 1:\n    x = x + 1\n");
  interrupter.join();
  EXPECT_EQ(st, VELKOR_ERROR_INTERRUPTED);
  EXPECT_EQ(error(), "KeyboardInterrupt");
  EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 4, in ?");
  // The interrupt stopped one call: the next runs to its end.
  EXPECT_EQ(run("for i in range(200000):\n    pass\n"), VELKOR_OK);
}

// The work of one call grows with what it handles, and so do its steps: a
// search through half a megabyte, which counted as one step (and took most
// of a second), runs out of a small budget, as a loop doing the same would.
TEST_F(EmbedLimitTest, LongWorkInOneCallRunsOutOfTheBudget) {
  const std::string path = testing::TempDir() + "vk-limits-" + std::to_string(getpid()) + ".txt";
  const std::string setup =
      "n = 250000\np = 'a' * n + 'b'\ns = 'a' * (2 * n)\nwords = s.split('a' * 8)\n"
      "l = range(100000)\nm = copy(l)\nq = s[1:]\n";
  ASSERT_EQ(run(setup + "save('" + path + "', s)\n"), VELKOR_OK);
  velkor_set_step_limit(vm, 1000);
  const std::string works[] = {
      "found = p in s",
      "s.index(p)",
      "s.split(p)",
      "s.replace(p, 'x')",
      "t = s * 2",
      "t = s + s",
      "s < s + 'b'",
      "t = (' ' + s).strip()",
      "'-'.join(words)",
      "l.sort()",
      "t = copy(l)",
      "t = l + l",
      "t = l[:]",
      "t = max(*l)",
      "t = l == m",
      "t = {l: 1}",
      "t = {q: 1}",
      "t = range(200000)",
      "t = load('" + path + "')",
      "t = open('" + path + "', 'r').read()",
      "t = run_command('yes | head -c 1000000')",
  };
  for (const std::string& work : works) {
    EXPECT_EQ(run(work + "\n"), VELKOR_ERROR_BUDGET) << work;
    EXPECT_EQ(error(), budget_error) << work;
    EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 1, in ?") << work;
  }
  // The command a stop cut short was ended and reaped.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // The same operations on ordinary sizes cost nothing beyond the loop's
  // own steps and the compile of its text (a few hundred steps).
  velkor_set_step_limit(vm, 1500);
  EXPECT_EQ(run("for i in range(500):\n"
                "    t = ('a' * 100 + 'b') in ('a' * 200)\n"
                "    t = ','.join(['ab', 'cd', 'ef']).split(',')\n"
                "    t = [3, 1, 2]\n"
                "    t.sort()\n"
                "    t = copy(t) + t\n"),
            VELKOR_OK)
      << error();
  std::remove(path.c_str());
}

// A pattern that backtracks for ever (2**60 ways to split the text) is
// work like any other: the budget stops it, and so does an interrupt, at
// the line of the match; a host is never left hanging in it.
TEST_F(EmbedLimitTest, ACatastrophicPatternIsStopped) {
  const std::string doomed = "import re\nre.match('(a|aa)*c', 'a' * 90)\n";
  velkor_set_step_limit(vm, 100000);
  EXPECT_EQ(run(doomed), VELKOR_ERROR_BUDGET);
  EXPECT_EQ(error(), budget_error);
  EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 2, in ?");
  velkor_set_step_limit(vm, 0);
  Gate gate;
  ASSERT_EQ(velkor_register(vm, "started", started, &gate), VELKOR_OK);
  std::thread interrupter = interrupt_after_start(gate, vm, std::chrono::milliseconds(20));
  const velkor_status st = run("started()\n" + doomed);
  interrupter.join();
  EXPECT_EQ(st, VELKOR_ERROR_INTERRUPTED);
  EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 3, in ?");
}

velkor_value* interrupt_self(velkor* vm, int, velkor_value* const*, void*) {
  velkor_interrupt(vm);
  return nullptr;
}

// An interrupt that comes while one call works is seen inside it: the sort
// below needs far more steps than a slice of fuel holds.
TEST_F(EmbedLimitTest, AnInterruptStopsLongWorkInsideOneCall) {
  ASSERT_EQ(velkor_register(vm, "interrupt_self", interrupt_self, nullptr), VELKOR_OK);
  ASSERT_EQ(run("l = range(1000000)\n"), VELKOR_OK);
  EXPECT_EQ(run("interrupt_self()\nl.sort()\nreached = 1\n"), VELKOR_ERROR_INTERRUPTED);
  EXPECT_EQ(error(), interrupt_error);
  EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 2, in ?");
}

// Every wait ends as soon as another thread interrupts it: the call raises
// the interrupt at once, and a command it started is ended and reaped.
TEST_F(EmbedLimitTest, InterruptFromAnotherThreadCutsEveryWaitShort) {
  Gate gate;
  ASSERT_EQ(velkor_register(vm, "started", started, &gate), VELKOR_OK);
  // Standard input is a pipe that stays open and empty: input waits.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const int saved_stdin = dup(STDIN_FILENO);
  dup2(in[0], STDIN_FILENO);
  const std::string waits[] = {
      "sleep(20)",          "time.sleep(20)",          "input('? ')",
      "system('sleep 20')", "run_command('sleep 20')", "run('echo x; sleep 20')",
  };
  for (const std::string& wait : waits) {
    gate.running = false;
    std::thread interrupter = interrupt_after_start(gate, vm, std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    const velkor_status st = run("import time\nstarted()\n" + wait + "\nreached = 1\n");
    const auto took = std::chrono::steady_clock::now() - start;
    interrupter.join();
    EXPECT_EQ(st, VELKOR_ERROR_INTERRUPTED) << wait;
    EXPECT_EQ(error(), interrupt_error) << wait;
    EXPECT_EQ(last_place(traceback()), "File \"t.py\", line 3, in ?") << wait;
    // Only a guard against a wait that was not cut short at all.
    EXPECT_LT(took, std::chrono::seconds(10)) << wait;
    // No child is left, running or unreaped.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << wait;
    EXPECT_EQ(errno, ECHILD) << wait;
  }
  std::fflush(stdout);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  close(in[0]);
  close(in[1]);
  // The interrupt stopped each call, not the interpreter.
  EXPECT_EQ(run("time.sleep(0.01)\nx = run_command('echo done')\n"), VELKOR_OK) << error();
  EXPECT_EQ(eval("x"), "done");
}

// Away from a terminal's foreground, a command has a process group of its
// own, and an interrupt ends all of it: the shell and what the shell started.
TEST_F(EmbedLimitTest, AnInterruptEndsACommandWithWhatItStarted) {
  const std::string pidfile = testing::TempDir() + "vk-group-" + std::to_string(getpid());
  const ChildResult r = run_in_child([&] {
    setsid();  // no controlling terminal
    Gate gate;
    velkor_register(vm, "started", started, &gate);
    // Time for the shell to write its number and start its first sleep.
    std::thread interrupter = interrupt_after_start(gate, vm, std::chrono::milliseconds(300));
    const velkor_status st =
        run("started()\nsystem('echo $$ > " + pidfile + "; sleep 20; sleep 20')\n");
    interrupter.join();
    FILE* f = std::fopen(pidfile.c_str(), "r");
    int group = 0;
    const bool read = f && std::fscanf(f, "%d", &group) == 1;
    if (f) std::fclose(f);
    // Killed, the shell's children are reaped by the system soon after.
    bool gone = false;
    for (int i = 0; read && !gone && i < 500; i++) {
      gone = kill(-group, 0) == -1 && errno == ESRCH;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("%d %d %d\n", st == VELKOR_ERROR_INTERRUPTED, read, gone);
  });
  std::remove(pidfile.c_str());
  EXPECT_EQ(r.out, "1 1 1\n");
}

TEST_F(EmbedLimitTest, InterruptWhileNothingRunsStopsTheNextCall) {
  velkor_interrupt(vm);
  EXPECT_EQ(run("while 1:\n    pass\n"), VELKOR_ERROR_INTERRUPTED);
  EXPECT_EQ(run("x = 1\n"), VELKOR_OK);
}

}  // namespace
