// Module time: what its clocks return and what sleep refuses. No test
// measures a duration.
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "runtime/string.h"
#include "support/module_fixture.h"

namespace {

using TimeTest = ModuleTest;

TEST_F(TimeTest, ClocksAreNumbersAndTheMonotonicOnesNeverGoBack) {
  // Seconds since the epoch: any day since this code was written.
  EXPECT_GT(number(call_in("time", "time", {})), 1.7e9);
  for (const char* clock : {"perf_counter", "monotonic"}) {
    SCOPED_TRACE(clock);
    double last = number(call_in("time", clock, {}));
    for (int i = 0; i < 1000; i++) {
      const double now = number(call_in("time", clock, {}));
      // Equal readings pass, since two calls may fall within one tick of the clock.
      EXPECT_GE(now, last);
      last = now;
    }
  }
  // Both read one clock.
  const double before = number(call_in("time", "monotonic", {}));
  // This reading is taken between two monotonic ones, so it must lie between them in value too; a
  // clock with another starting point would fall outside.
  const double counter = number(call_in("time", "perf_counter", {}));
  EXPECT_LE(before, counter);
  EXPECT_LE(counter, number(call_in("time", "monotonic", {})));
}

TEST_F(TimeTest, SleepTakesFractionsAndRefusesWhatCannotBeSlept) {
  EXPECT_EQ(call_in("time", "sleep", {vk_num(0)}).tag(), VK_NONE);
  EXPECT_EQ(call_in("time", "sleep", {vk_num(0.0005)}).tag(), VK_NONE);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_RAISES(call_in("time", "sleep", {vk_num(-0.5)}),
                "ValueError: sleep length must be non-negative");
  EXPECT_RAISES(call_in("time", "sleep", {vk_num(nan)}),
                "ValueError: Invalid value NaN (not a number)");
  for (double too_long : {inf, 9.3e18}) {
    EXPECT_RAISES(call_in("time", "sleep", {vk_num(too_long)}),
                  "OverflowError: timestamp out of range for platform time_t");
  }
  EXPECT_RAISES(call_in("time", "sleep", {vk_str_lit("1")}),
                "TypeError: unexpected type");
}

// strftime takes seconds where Python takes a struct_time, which does not
// exist yet: anything else is refused rather than read as another time.
TEST_F(TimeTest, StrftimeTakesSecondsSinceTheEpoch) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(text(call_in("time", "strftime", {str("%Y-%m-%d %H:%M:%S"), vk_num(951782400.75)})),
            "2000-02-29 00:00:00");
  EXPECT_EQ(text(call_in("time", "strftime", {str("%j|%%|%y"), vk_num(-1)})), "365|%|69");
  EXPECT_EQ(text(call_in("time", "strftime", {str("")})), "");
  EXPECT_RAISES(call_in("time", "strftime", {str(std::string("a\0b", 3))}),
                "ValueError: embedded null character");
  EXPECT_RAISES(call_in("time", "strftime", {str("%Y"), list({})}),
                "TypeError: the time must be a number of seconds since the epoch; "
                "struct_time is not taken yet");
  EXPECT_RAISES(call_in("time", "ctime", {vk_num(1e300)}),
                "OverflowError: timestamp out of range for platform time_t");
  unsetenv("TZ");
  tzset();
}

}  // namespace
