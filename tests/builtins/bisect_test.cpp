// Module bisect: the texts of its errors, Python's after the kind. The
// searches and insorts themselves are checked against python3 by
// tests/diff/bisect_table.py.
#include <string>
#include <vector>

#include "runtime/dict.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/module_fixture.h"

namespace {

// Runs a table of bad calls to the bisect routines and compares the text each one raises. All
// cases share one list, which has to come through every refused call unchanged, including the
// insorts.
class BisectTest : public ModuleTest {};

TEST_F(BisectTest, ErrorsAreWherePythonRaisesThem) {
  // Two items only: with lo 0 and hi 10 the first midpoint is 5, already past the end, hence the
  // IndexError.
  const vk_obj pair = list({vk_num(1), vk_num(2)});
  // Serves both as the sequence to search and as a trailing argument, where a dictionary in the
  // place of lo or hi, or as a fifth argument, gets the keyword-argument message.
  const vk_obj keywords = keep(vk_dict_new(vm));
  const struct {
    const char* name;
    // In the order sequence, value, lo, hi; the vector's length is the argument count. Numbers are
    // all doubles, so the errors tell them apart by value: 5 is named 'int', 1.5 'float', and
    // 0x1p70 is an int too large for an index.
    std::vector<vk_obj> args;
    std::string message;
  } cases[] = {
      {"bisect_left", {pair, vk_num(1), vk_num(-1)},
       "ValueError: lo must be non-negative"},
      {"insort", {pair, vk_num(1), vk_num(-2), vk_num(5)},
       "ValueError: lo must be non-negative"},
      {"bisect_right", {pair, vk_num(3), vk_num(0), vk_num(10)},
       "IndexError: list index out of range"},
      {"bisect_left", {s("ab"), s("z"), vk_num(0), vk_num(10)},
       "IndexError: string index out of range"},
      {"bisect", {pair, vk_num(1), vk_num(1.5)},
       "TypeError: 'float' object cannot be interpreted as an integer"},
      {"bisect", {pair, vk_num(1), vk_none},
       "TypeError: 'NoneType' object cannot be interpreted as an integer"},
      {"bisect_left", {pair, vk_num(1), vk_num(0), vk_num(1.5)},
       "TypeError: argument should be integer or None, not 'float'"},
      {"bisect_left", {pair, vk_num(1), vk_num(0x1p70)},
       "OverflowError: Python int too large to convert to C ssize_t"},
      {"bisect_left", {pair, vk_num(1), vk_num(0), vk_num(-0x1p70)},
       "OverflowError: cannot fit 'int' into an index-sized integer"},
      {"bisect_left", {keywords, vk_num(1)}, "TypeError: dict is not a sequence"},
      {"bisect_left", {vk_num(5), vk_num(1)},
       "TypeError: object of type 'int' has no len()"},
      {"bisect_left", {vk_none, vk_num(1), vk_num(0), vk_num(1)},
       "TypeError: 'NoneType' object does not support indexing"},
      {"insort_left", {s("ace"), s("b")},
       "AttributeError: 'str' object has no attribute 'insert'"},
      {"bisect_left", {pair, vk_num(1), keywords},
       "TypeError: bisect_left() got a dictionary for lo; keyword arguments "
       "are not taken yet"},
      {"insort_left", {pair, vk_num(1), vk_num(0), keywords},
       "TypeError: insort_left() got a dictionary for hi; keyword arguments "
       "are not taken yet"},
      {"bisect_right", {pair, vk_num(1), vk_num(0), vk_none, keywords},
       "TypeError: bisect_right() takes at most 4 arguments (5 given); "
       "keyword arguments are not taken yet"},
  };
  for (const auto& c : cases) {
    // The cases share one expectation line, so the trace tells which of them failed.
    SCOPED_TRACE(c.message);
    EXPECT_RAISES(call_in("bisect", c.name, c.args), c.message);
  }
  // A refused insort must not have inserted its value before raising.
  EXPECT_EQ(numbers_of(pair), (std::vector<double>{1, 2}));
}

}  // namespace
