// Module random: the texts of its errors, the limit of exact whole numbers,
// and seeding from the clock. The sequences themselves are checked against
// python3 by tests/diff/random_seeds.py.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/module_fixture.h"
#include "vm/lifecycle.h"
#include "vm/start.h"

namespace {

// The next double above this is 2 away, so the cases that step just past the limit add 2, not 1.
constexpr double kExact = 9007199254740992.0;  // 2**53
constexpr double kInf = std::numeric_limits<double>::infinity();

// Tests share one generator per state: each draw moves it on, so the order of calls within a test
// decides which numbers it sees.
class RandomTest : public ModuleTest {
 protected:
  vk_obj random(const char* name, const std::vector<vk_obj>& args) {
    return call_in("random", name, args);
  }
  // Takes the next n numbers from random.random(). Two calls in a row give different stretches of
  // the sequence; they match only if the generator is put back to the same start between them.
  std::vector<double> draws(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; i++) out.push_back(number(random("random", {})));
    return out;
  }
};

// Pins the whole text of each refusal. Where an argument breaks more than one rule, the text also
// fixes which check comes first.
TEST_F(RandomTest, ErrorsSayWhatIsWrongWithTheArguments) {
  struct Case {
    const char* fn;
    // Ready-made values and not doubles, since the cases mix numbers with None, strings, lists and
    // dictionaries.
    std::vector<vk_obj> args;
    const char* message;
  };
  // Stands in the place of a stop that is left out while a step is given, which randrange refuses.
  const vk_obj n = vk_none;
  // What a keyword argument reaches a native as.
  const vk_obj keywords = keep(vk_dict_new(vm));
  // The three numbers after an empty range are start, stop and width: 5 and 1 give 1 - 5 = -4.
  // randint(5, 4) includes its end, so it is reported as randrange's 5 to 4 + 1, that is (5, 5,
  // 0). Infinity is no integer and fails the integer check, while DBL_MAX is a whole number,
  // passes it and fails the 2**53 limit instead. betavariate reports a bad argument in
  // gammavariate's words.
  const Case cases[] = {
      {"randrange", {vk_num(0)}, "ValueError: empty range for randrange()"},
      {"randrange", {vk_num(-3)}, "ValueError: empty range for randrange()"},
      {"randrange",
       {vk_num(5), vk_num(5)},
       "ValueError: empty range for randrange() (5, 5, 0)"},
      {"randrange",
       {vk_num(5), vk_num(1)},
       "ValueError: empty range for randrange() (5, 1, -4)"},
      {"randrange",
       {vk_num(1), vk_num(10), vk_num(-3)},
       "ValueError: empty range for randrange()"},
      {"randrange",
       {vk_num(1), vk_num(10), vk_num(0)},
       "ValueError: zero step for randrange()"},
      {"randrange",
       {vk_num(1), n, vk_num(2)},
       "TypeError: Missing a non-None stop argument"},
      {"randrange",
       {vk_num(1.5)},
       "ValueError: non-integer arg 1 for randrange()"},
      {"randrange",
       {vk_num(1), vk_num(2.5)},
       "ValueError: non-integer stop for randrange()"},
      {"randrange",
       {vk_num(1), vk_num(9), vk_num(0.5)},
       "ValueError: non-integer step for randrange()"},
      {"randrange",
       {vk_num(kExact + 2)},
       "ValueError: arg 1 beyond 2**53 for randrange()"},
      {"randrange",
       {vk_num(0), vk_num(-kExact - 2)},
       "ValueError: stop beyond 2**53 for randrange()"},
      {"randrange",
       {vk_num(0), vk_num(9), vk_num(DBL_MAX)},
       "ValueError: step beyond 2**53 for randrange()"},
      {"randint",
       {vk_num(5), vk_num(4)},
       "ValueError: empty range for randrange() (5, 5, 0)"},
      {"randint",
       {vk_num(0), vk_num(kInf)},
       "ValueError: non-integer stop for randrange()"},
      {"randint",
       {vk_num(0), vk_num(2 * kExact)},
       "ValueError: stop beyond 2**53 for randrange()"},
      {"getrandbits",
       {vk_num(-1)},
       "ValueError: number of bits must be non-negative"},
      {"getrandbits", {vk_num(54)}, "ValueError: more than 53 bits"},
      {"getrandbits",
       {vk_num(2.5)},
       "ValueError: non-integer arg 1 for getrandbits()"},
      {"choice", {list({})}, "IndexError: Cannot choose from an empty sequence"},
      {"choice",
       {vk_str_lit("")},
       "IndexError: Cannot choose from an empty sequence"},
      {"choice", {vk_num(3)}, "TypeError: object of type 'int' has no len()"},
      {"shuffle", {vk_str_lit("abc")}, "TypeError: unexpected type"},
      {"seed", {vk_str_lit("abc")}, "TypeError: seed must be None or a number"},
      {"uniform", {vk_num(1), vk_str_lit("2")}, "TypeError: unexpected type"},
      {"sample",
       {list({vk_num(1)}), vk_num(2)},
       "ValueError: Sample larger than population or is negative"},
      {"sample",
       {list({vk_num(1)}), vk_num(-1)},
       "ValueError: Sample larger than population or is negative"},
      {"sample",
       {list({vk_num(1)}), vk_num(0.5)},
       "TypeError: 'float' object cannot be interpreted as an integer"},
      {"sample",
       {keywords, vk_num(1)},
       "TypeError: Population must be a sequence.  For dicts or sets, use "
       "sorted(d)."},
      {"sample",
       {list({vk_num(1)}), vk_num(1), keywords},
       "TypeError: sample() takes at most 2 arguments (3 given); keyword "
       "arguments are not taken yet"},
      {"choices",
       {list({vk_num(1)}), keywords},
       "TypeError: choices() got a dictionary for weights; keyword arguments "
       "are not taken yet"},
      {"choices",
       {list({vk_num(1)}), vk_num(3)},
       "TypeError: The number of choices must be a keyword argument: k=3"},
      {"choices",
       {list({vk_num(1)}), list({vk_num(1), vk_num(2)})},
       "ValueError: The number of weights does not match the population"},
      {"choices",
       {list({vk_num(1)}), list({vk_num(0)})},
       "ValueError: Total of weights must be greater than zero"},
      {"choices",
       {list({vk_num(1)}), list({vk_num(kInf)})},
       "ValueError: Total of weights must be finite"},
      {"choices", {list({})}, "IndexError: list index out of range"},
      {"expovariate", {vk_num(0)}, "ZeroDivisionError: float division by zero"},
      {"paretovariate",
       {vk_num(0)},
       "ZeroDivisionError: float division by zero"},
      {"gammavariate",
       {vk_num(0), vk_num(1)},
       "ValueError: gammavariate: alpha and beta must be > 0.0"},
      {"betavariate",
       {vk_num(1), vk_num(-1)},
       "ValueError: gammavariate: alpha and beta must be > 0.0"},
      {"gauss",
       {vk_num(0), vk_num(1), keywords},
       "TypeError: gauss() takes at most 2 arguments (3 given); keyword "
       "arguments are not taken yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_RAISES(call_in("random", c.fn, c.args), c.message);
  }
}

// Whole numbers up to 2**53 in magnitude are exact, and so is every
// result drawn between them.
TEST_F(RandomTest, RangesReachTwoToTheFiftyThird) {
  // The generator is not seeded here, so each run draws other numbers; the checks have to hold for
  // whatever comes out.
  for (int i = 0; i < 100; i++) {
    // This range has 2**54 + 1 members, a count that no double holds. A width worked out in
    // doubles would round to 2**54 and lose one of the values.
    const double r = number(random("randint", {vk_num(-kExact), vk_num(kExact)}));
    EXPECT_LE(-kExact, r);
    EXPECT_LE(r, kExact);
    // The cast drops any fraction, so the two sides agree only for a whole number. Anything within
    // the bounds checked above fits an int64_t.
    EXPECT_EQ(r, static_cast<double>(static_cast<int64_t>(r)));
    const double top = number(random("randrange", {vk_num(kExact - 1), vk_num(kExact + 1)}));
    EXPECT_TRUE(top == kExact - 1 || top == kExact) << top;
  }
}

// The largest double is a whole number: its key has 32 words.
TEST_F(RandomTest, EveryNumberIsASeed) {
  // Covers both signs of the largest whole number, a fraction, and an infinity, which has no
  // integer value at all.
  for (double seed : {DBL_MAX, -DBL_MAX, 0.1, -kInf}) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(random("seed", {vk_num(seed)}).tag(), VK_NONE);
    const std::vector<double> first = draws(3);
    // Seeding again has to bring back the same start even though three draws have moved the
    // generator on since.
    random("seed", {vk_num(seed)});
    // Compared exactly, without a tolerance: the same start must give the same doubles to the last
    // bit.
    EXPECT_EQ(draws(3), first);
    // The range is half open: 0 may be drawn, 1 may not.
    for (double r : first) EXPECT_TRUE(r >= 0 && r < 1) << r;
  }
  // Python hashes infinity to 314159; NaN hashes to 0 here.
  for (auto [seed, same_as] : {std::pair{kInf, 314159.0}, {std::nan(""), 0.0}}) {
    // Each pair is seeded in turn and compared over three draws, so infinity must start the very
    // sequence that 314159 starts, and NaN that of 0.
    random("seed", {vk_num(seed)});
    const std::vector<double> first = draws(3);
    random("seed", {vk_num(same_as)});
    EXPECT_EQ(draws(3), first) << seed;
  }
}

// Without a seed, and after seed() or seed(None), the generator starts
// from the clock and the process id: two starts never agree.
TEST_F(RandomTest, UnseededGeneratorsStartFromTheClock) {
  // A second state is needed because two draws from one generator would differ anyway. Here each
  // side gives its first number, so a difference comes from how the two were started.
  vk_vm* other = vk_vm_new();
  // The new state needs a table that lists random, or vk_native_import would find nothing to make.
  other->native_modules = vm->native_modules;
  vk_obj other_random =
      vk_get(other, vk_native_import(other, vk_str_lit("random")), vk_str_lit("random"));
  EXPECT_NE(number(vk_call(other, other_random, vk_list_new(other))), number(random("random", {})));
  // The number drawn from this state has been compared by now; other_random belongs to it and must
  // not be used after this.
  vk_deinit(other);
  random("seed", {});
  // These are drawn before the next seed() because both starts use the same generator, and the
  // second replaces the first.
  const std::vector<double> after_seed = draws(4);
  random("seed", {vk_none});
  // The process id is the same for both starts, so it is the clock that has to tell them apart.
  // Four draws are compared, which leaves a match by pure chance out of the question in practice.
  EXPECT_NE(draws(4), after_seed);
}

}  // namespace
