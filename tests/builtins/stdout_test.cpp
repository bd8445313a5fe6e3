// Standard output that fails to take what is written: the failure belongs to
// the interpreter whose print met it, so another interpreter of the process
// goes on printing, and threads printing to a failed standard output each
// see their own failure (with no shared state to race on).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "support/child.h"
#include "velkor.h"

namespace {

const std::string full_error = "OSError: No space left on device";

velkor_status run(velkor* vm, const std::string& source) {
  return velkor_run_source(vm, nullptr, source.data(), source.size(), "t.py");
}

// Larger than the stream's buffer, so the print itself writes.
const std::string long_print = "print('x' * 100000)\n";

TEST(StandardOutput, AFailureStopsOnlyTheStateThatMetIt) {
  const ChildResult r = run_in_child([] {
    velkor* a = velkor_new(nullptr);
    velkor* b = velkor_new(nullptr);
    const int saved = dup(STDOUT_FILENO);
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    const velkor_status failed = run(a, long_print);
    const std::string error = velkor_error(a, nullptr);
    dup2(saved, STDOUT_FILENO);
    // The stream still carries the failure's mark; only a's print had it.
    const velkor_status b_prints = run(b, "print('b prints')\n");
    const velkor_status a_again = run(a, "print('a again')\n");
    const std::string again = velkor_error(a, nullptr);
    std::fflush(stdout);
    std::printf("%d %s|%d|%d %s\n", failed == VELKOR_ERROR_RUNTIME, error.c_str(),
                b_prints == VELKOR_OK, a_again == VELKOR_ERROR_RUNTIME, again.c_str());
    velkor_free(a);
    velkor_free(b);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "b prints\n1 " + full_error + "|1|1 " + full_error + "\n");
}

TEST(StandardOutput, ThreadsPrintingToAFailedOutputEachSeeTheirFailure) {
  const ChildResult r = run_in_child([] {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    // Each thread's own interpreter prints until its print fails, many
    // times over.
    const std::string script =
        "failures = 0\n"
        "for i in range(200):\n"
        "    try:\n"
        "        print('y' * 10000)\n"
        "    except:\n"
        "        failures = failures + 1\n";
    double failures[2] = {0, 0};
    auto work = [&](int i) {
      velkor* vm = velkor_new(nullptr);
      if (run(vm, script) == VELKOR_OK) {
        velkor_value* v = velkor_get_global(vm, nullptr, "failures");
        failures[i] = velkor_to_number(v);
        velkor_release(vm, v);
      }
      velkor_free(vm);
    };
    std::thread t0(work, 0), t1(work, 1);
    t0.join();
    t1.join();
    // The report goes to standard error: standard output is the full device.
    std::fprintf(stderr, "%g %g\n", failures[0], failures[1]);
    _exit(failures[0] == 200 && failures[1] == 200 ? 0 : 1);
  });
  EXPECT_EQ(r.status, 0);
}

}  // namespace
