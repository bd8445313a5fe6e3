// Module json: the texts of its errors (the decoder's as python3 3.11's
// json.JSONDecodeError gives them, with line, column and character), and
// what velkor's values become where they differ from Python's. The round
// trips themselves are checked against python3 by tests/diff/json_roundtrip.py.
#include <string>
#include <vector>

#include "runtime/dict.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/module_fixture.h"

namespace {

class JsonTest : public ModuleTest {
 protected:
  vk_obj loads(const std::string& text) { return call_in("json", "loads", {s(text)}); }
  std::string dumps(vk_obj v) { return text(call_in("json", "dumps", {v})); }
};

TEST_F(JsonTest, MalformedDocumentsAreRefusedWherePythonRefusesThem) {
  const std::string e = "json.decoder.JSONDecodeError: ";
  const std::pair<std::string, std::string> cases[] = {
      {"", "Expecting value: line 1 column 1 (char 0)"},
      {"[1,]", "Expecting value: line 1 column 4 (char 3)"},
      {"{\"a\":1,}", "Expecting property name enclosed in double quotes: line 1 column 8 (char 7)"},
      {"{\"a\" 1}", "Expecting ':' delimiter: line 1 column 6 (char 5)"},
      {"[1 2]", "Expecting ',' delimiter: line 1 column 4 (char 3)"},
      {"\"abc", "Unterminated string starting at: line 1 column 1 (char 0)"},
      {"\"a\\x\"", "Invalid \\escape: line 1 column 3 (char 2)"},
      {"\"a\\u12g4\"", "Invalid \\uXXXX escape: line 1 column 4 (char 3)"},
      {"\"a\tb\"", "Invalid control character at: line 1 column 3 (char 2)"},
      {"01", "Extra data: line 1 column 2 (char 1)"},
      {"[\n  1,\n  x]", "Expecting value: line 3 column 3 (char 9)"},
      // Positions count characters, as Python's count them in its text.
      {"\"\xc3\xa9\" x", "Extra data: line 1 column 5 (char 4)"},
      {"\xef\xbb\xbf" "1", "Unexpected UTF-8 BOM (decode using utf-8-sig): line 1 column 1 (char 0)"},
  };
  for (const auto& [doc, message] : cases) {
    SCOPED_TRACE(doc);
    EXPECT_RAISES(loads(doc), e + message);
  }
  EXPECT_RAISES(loads(std::string(1001, '[') + std::string(1001, ']')),
                "RecursionError: maximum recursion depth exceeded while decoding a "
                "JSON array from a unicode string");
  EXPECT_RAISES(loads("\"\xff\""), "UnicodeDecodeError: 'utf-8' codec can't decode "
                                   "byte 0xff in position 1: invalid start byte");
  EXPECT_RAISES(loads("1" + std::string(400, '0')),
                "OverflowError: int too large to convert to float");
  EXPECT_RAISES(call_in("json", "loads", {vk_num(1)}),
                "TypeError: the JSON object must be str, bytes or bytearray, not int");
}

TEST_F(JsonTest, WhatCannotBeWrittenIsRefused) {
  vk_obj cycle = list({vk_num(1)});
  _vk_list_push(vm, cycle.list(), cycle);
  EXPECT_RAISES(dumps(cycle), "ValueError: Circular reference detected");
  EXPECT_RAISES(dumps(fn("json", "dumps")),
                "TypeError: Object of type function is not JSON serializable");
  vk_obj keys = keep(vk_dict_new(vm));
  _vk_dict_store(vm, keys.dict(), list({}), vk_num(1));
  EXPECT_RAISES(dumps(keys),
                "TypeError: keys must be str, int, float, bool or None, not list");
  EXPECT_RAISES(dumps(s("\xe2\x82")), "UnicodeDecodeError: 'utf-8' codec can't "
                                      "decode bytes in position 0-1: unexpected end of data");
  // A keyword argument (indent=2) arrives as a dictionary: refused, as
  // Python refuses a second positional argument.
  EXPECT_RAISES(call_in("json", "dumps", {vk_num(1), keep(vk_dict_new(vm))}),
                "TypeError: dumps() takes at most 1 argument (2 given); keyword "
                "arguments are not taken yet");
}

// velkor's yes and no are 1 and 0, and a whole number is Python's int.
TEST_F(JsonTest, NumbersAndTruthAreVelkorsOwn) {
  EXPECT_EQ(dumps(loads("[true, false, 2.0, -0.0, 1e2, 0.5]")), "[1, 0, 2, 0, 100, 0.5]");
  EXPECT_EQ(dumps(vk_num(1e22)), "10000000000000000000000");
  EXPECT_EQ(dumps(vk_num(1.0 / 3)), "0.3333333333333333");
  EXPECT_EQ(dumps(vk_num(1e-7)), "1e-07");
}

}  // namespace
