// Module math: the exact texts of its errors, and the results that are the
// C library's where Python's would be integers. The values themselves are
// checked against python3 by tests/diff/math_table.py.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/dict.h"
#include "runtime/string.h"
#include "support/module_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MathTest : public ModuleTest {
 protected:
  vk_obj math(const char* name, const std::vector<double>& args) {
    std::vector<vk_obj> values;
    for (double a : args) values.push_back(vk_num(a));
    return call_in("math", name, values);
  }
};

TEST_F(MathTest, DomainAndRangeErrorsNameTheFunction) {
  const std::string domain = "ValueError: math domain error";
  const std::string range = "OverflowError: math range error";
  struct Case {
    const char* fn;
    std::vector<double> args;
    const std::string& error;
  };
  const Case cases[] = {
      {"sqrt", {-1}, domain},      {"sqrt", {-kInf}, domain},  {"log", {0}, domain},
      {"log", {-0.5}, domain},     {"log", {-kInf}, domain},   {"log", {2, 0}, domain},
      {"log", {0, 2}, domain},     {"log", {2, -1}, domain},   {"log2", {0}, domain},
      {"log10", {-1}, domain},     {"sin", {kInf}, domain},    {"cos", {-kInf}, domain},
      {"tan", {kInf}, domain},     {"asin", {1.5}, domain},    {"acos", {-2}, domain},
      {"pow", {0, -1}, domain},    {"pow", {-8, 0.5}, domain}, {"fmod", {1, 0}, domain},
      {"fmod", {kInf, 1}, domain}, {"exp", {710}, range},      {"pow", {10, 400}, range},
      {"pow", {-10, 401}, range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    EXPECT_RAISES(math(c.fn, c.args), c.error);
  }
  // The base is checked after the number; a base of 1 divides by zero.
  EXPECT_RAISES(math("log", {0, 1}), domain);
  EXPECT_RAISES(math("log", {2, 1}), "ZeroDivisionError: float division by zero");
}

TEST_F(MathTest, ArgumentsMustBeNumbers) {
  const std::string type_error = "TypeError: unexpected type";
  EXPECT_RAISES(call_in("math", "sqrt", {vk_str_lit("4")}), type_error);
  EXPECT_RAISES(call_in("math", "log", {vk_num(8), vk_str_lit("2")}), type_error);
  EXPECT_RAISES(call_in("math", "hypot", {vk_num(3), vk_none}), type_error);
  EXPECT_RAISES(call_in("math", "atan2", {vk_num(1)}), "TypeError: a required argument is missing");
}

// floor, ceil and trunc give Python's integers: none for an infinity or
// NaN, and a zero without its sign.
TEST_F(MathTest, WholeNumberFunctionsRefuseWhatHasNoInteger) {
  for (const std::string f : {"floor", "ceil", "trunc"}) {
    SCOPED_TRACE(f);
    EXPECT_RAISES(math(f.c_str(), {kInf}),
                  "OverflowError: cannot convert float infinity to integer");
    EXPECT_RAISES(math(f.c_str(), {-kInf}),
                  "OverflowError: cannot convert float infinity to integer");
    EXPECT_RAISES(math(f.c_str(), {kNaN}), "ValueError: cannot convert float NaN to integer");
  }
  EXPECT_FALSE(std::signbit(number(math("ceil", {-0.5}))));
  EXPECT_FALSE(std::signbit(number(math("trunc", {-0.5}))));
  EXPECT_FALSE(std::signbit(number(math("floor", {-0.0}))));
}

// The integer functions take whole numbers up to 2**53, refuse a keyword
// dictionary, and give exact results rounded once.
TEST_F(MathTest, IntegerFunctionsTakeWholeNumbers) {
  const std::string not_integer = "TypeError: 'float' object cannot be interpreted as an integer";
  EXPECT_RAISES(math("factorial", {2.5}), not_integer);
  EXPECT_RAISES(math("comb", {5, kNaN}), not_integer);
  EXPECT_RAISES(math("gcd", {4, 0.5}), not_integer);
  EXPECT_RAISES(call_in("math", "isqrt", {vk_str_lit("4")}),
                "TypeError: 'str' object cannot be interpreted as an integer");
  EXPECT_RAISES(math("factorial", {-1}),
                "ValueError: factorial() not defined for negative values");
  EXPECT_RAISES(math("comb", {-1, 2}), "ValueError: n must be a non-negative integer");
  EXPECT_RAISES(math("perm", {4, -2}), "ValueError: k must be a non-negative integer");
  EXPECT_RAISES(math("isqrt", {-4}),
                "ValueError: isqrt() argument must be nonnegative");
  EXPECT_RAISES(math("lcm", {0x1p54, 3}), "OverflowError: integer beyond 2**53");
  EXPECT_RAISES(math("factorial", {171}),
                "OverflowError: int too large to convert to float");
  EXPECT_RAISES(math("comb", {4000, 2000}),
                "OverflowError: int too large to convert to float");
  EXPECT_RAISES(math("factorial", {3, 4}),
                "TypeError: factorial() takes at most 1 argument (2 given)");
  vk_obj keywords = keep(vk_dict_new(vm));
  EXPECT_RAISES(call_in("math", "isclose", {vk_num(1), vk_num(1), keywords}),
                "TypeError: isclose() takes at most 2 arguments (3 given); "
                "keyword arguments are not taken yet");
  // 170! is the largest that a double holds; 23! the first it rounds.
  EXPECT_EQ(number(math("factorial", {170})), 7.257415615307999e306);
  EXPECT_EQ(number(math("factorial", {23})), 25852016738884976640000.0);
  EXPECT_EQ(number(math("comb", {1000, 500})), 2.7028824094543655e299);
  EXPECT_EQ(number(math("isqrt", {0x1p53})), 94906265);
  EXPECT_EQ(number(math("isqrt", {0x1p53 - 1})), 94906265);
}

// Each coordinate after the first two is joined with the C library's
// hypot, any infinity winning over NaN as in hypot itself.
TEST_F(MathTest, HypotTakesAnyNumberOfCoordinates) {
  EXPECT_EQ(number(math("hypot", {})), 0);
  EXPECT_EQ(number(math("hypot", {-3})), 3);
  EXPECT_EQ(number(math("hypot", {3, 4, 12})), 13);
  EXPECT_EQ(number(math("hypot", {0.1, 0.2, 0.3})), std::hypot(std::hypot(0.1, 0.2), 0.3));
  EXPECT_EQ(number(math("hypot", {kNaN, 1, -kInf})), kInf);
  EXPECT_TRUE(std::isnan(number(math("hypot", {kNaN, 1, 2}))));
}

}  // namespace
