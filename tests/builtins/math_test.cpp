// Module math: the exact texts of its errors, and the results that are the
// C library's where Python's would be integers. The values themselves are
// checked against python3 by tests/diff/math_table.py.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
  const std::string domain = " ValueError: math domain error";
  const std::string range = " OverflowError: math range error";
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
    EXPECT_RAISES(math(c.fn, c.args), "(math." + std::string(c.fn) + ")" + c.error);
  }
  // The base is checked after the number; a base of 1 divides by zero.
  EXPECT_RAISES(math("log", {0, 1}), "(math.log)" + domain);
  EXPECT_RAISES(math("log", {2, 1}), "(math.log) ZeroDivisionError: float division by zero");
}

TEST_F(MathTest, ArgumentsMustBeNumbers) {
  const std::string type_error = "(vk_type) TypeError: unexpected type";
  EXPECT_RAISES(call_in("math", "sqrt", {vk_str_lit("4")}), type_error);
  EXPECT_RAISES(call_in("math", "log", {vk_num(8), vk_str_lit("2")}), type_error);
  EXPECT_RAISES(call_in("math", "hypot", {vk_num(3), vk_none}), type_error);
  EXPECT_RAISES(call_in("math", "atan2", {vk_num(1)}), "(_vk_list_set) KeyError");
}

// Where Python's floor, ceil and trunc give integers (or fail), the
// results here are the C library's doubles.
TEST_F(MathTest, WholeNumberFunctionsKeepDoubles) {
  for (const char* f : {"floor", "ceil", "trunc"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(number(math(f, {kInf})), kInf);
    EXPECT_EQ(number(math(f, {-kInf})), -kInf);
    EXPECT_TRUE(std::isnan(number(math(f, {kNaN}))));
  }
  EXPECT_TRUE(std::signbit(number(math("ceil", {-0.5}))));
  EXPECT_TRUE(std::signbit(number(math("trunc", {-0.5}))));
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
