// The shortcuts a host uses most (fields by name, a value's text, calling
// a global by name), the reason every failing call leaves, the version,
// and compile errors that name the text the host gave.
#include <functional>
#include <string>

#include "embed/embed_fixture.h"

namespace {

using namespace std::string_literals;

TEST(Embed, VersionOfTheHeaderAndOfTheLibrary) {
  // The function reports the library that was linked, the macro the header this test was compiled
  // with; they must agree.
  EXPECT_EQ(velkor_version(), VELKOR_VERSION_NUMBER);
  // Two decimal digits each for minor and patch: 1.2.3 would give 10203.
  EXPECT_EQ(VELKOR_VERSION_NUMBER,
            VELKOR_VERSION_MAJOR * 10000 + VELKOR_VERSION_MINOR * 100 + VELKOR_VERSION_PATCH);
}

TEST_F(EmbedTest, FieldsByName) {
  velkor_value* record = velkor_dict(vm);
  velkor_value* price = velkor_number(vm, 9.5);
  ASSERT_EQ(velkor_set_field(vm, record, "price", price), VELKOR_OK);
  // The global and the handle are one dictionary, so the name the script stores below is visible
  // through record.
  ASSERT_EQ(velkor_set_global(vm, nullptr, "r", record), VELKOR_OK);
  // 9.5 * 2 is whole, and its text has no decimal part.
  EXPECT_EQ(eval("r['price'] * 2"), "19");
  ASSERT_EQ(run("r['name'] = 'tea'\n"), VELKOR_OK);
  velkor_value* name = velkor_get_field(vm, record, "name");
  EXPECT_EQ(bytes(name), "tea");
  EXPECT_EQ(error(), "");
  // A class's entries are not the instance's own.
  ASSERT_EQ(run("class A:\n    k = 1\na = A()\n"), VELKOR_OK);
  velkor_value* a = velkor_get_global(vm, nullptr, "a");
  // The instance is accepted as a record, so the reason is a missing key and not a wrong type. k
  // lives in the class, and the lookup does not go on to there.
  EXPECT_EQ(velkor_get_field(vm, a, "k"), nullptr);
  EXPECT_EQ(error(), "KeyError: 'k'");
  // A number has no fields, so it is refused as the target, while as a value it was fine above.
  EXPECT_EQ(velkor_set_field(vm, price, "x", price), VELKOR_ERROR_ARGUMENT);
  EXPECT_EQ(error(), "TypeError: not a dictionary");
  for (velkor_value* v : {record, price, name, a}) velkor_release(vm, v);
}

TEST_F(EmbedTest, TextIsWhatPrintShows) {
  ASSERT_EQ(run("class A:\n    pass\n"
                "values = [None, 3, 2.5, 'two\\nlines', 'a' + chr(0) + 'b', [1], {}, A, len]\n"
                "shown = []\nfor v in values:\n    shown.append(str(v))\n"),
            VELKOR_OK);
  // The script filled shown with str() of each value, so the two lists match index by index.
  velkor_value* values = velkor_get_global(vm, nullptr, "values");
  velkor_value* shown = velkor_get_global(vm, nullptr, "shown");
  ASSERT_EQ(velkor_length(values), 9u);
  for (size_t i = 0; i < velkor_length(values); i++) {
    velkor_value* v = velkor_list_get(vm, values, i);
    velkor_value* s = velkor_list_get(vm, shown, i);
    // The length is needed because one of the values has a zero byte in the middle; reading up to
    // the first zero would lose its end.
    size_t n = 0;
    const char* text = velkor_text(vm, v, &n);
    ASSERT_NE(text, nullptr);
    // Compared while v is still held, before its handle is released.
    EXPECT_EQ(std::string(text, n), bytes(s)) << i;
    velkor_release(vm, v);
    velkor_release(vm, s);
  }
  // Both the value and the length pointer may be null; a null value reads as None.
  EXPECT_STREQ(velkor_text(vm, nullptr, nullptr), "None");
  velkor_release(vm, values);
  velkor_release(vm, shown);
}

TEST_F(EmbedTest, CallsAGlobalByName) {
  // Only shapes is run in this test, so __main__ does not exist yet. The last case below relies on
  // that.
  ASSERT_EQ(run("def area(w, h):\n    return w * h\n", "shapes"), VELKOR_OK);
  velkor_value* args[] = {velkor_number(vm, 3), velkor_number(vm, 4)};
  velkor_value* result = nullptr;
  ASSERT_EQ(velkor_call_global(vm, "shapes", "area", 2, args, &result), VELKOR_OK);
  EXPECT_EQ(velkor_to_number(result), 12);
  velkor_release(vm, result);
  struct Case {
    const char* module;
    const char* name;
    velkor_status status;
    const char* error;
  } cases[] = {
      {"shapes", "volume", VELKOR_ERROR_ARGUMENT,
       "KeyError: 'no global volume in module shapes'"},
      {"solids", "area", VELKOR_ERROR_ARGUMENT, "KeyError: 'no module solids'"},
      {"shapes", "__name__", VELKOR_ERROR_ARGUMENT,
       "TypeError: object is not callable"},
      {nullptr, "area", VELKOR_ERROR_ARGUMENT, "KeyError: 'no module __main__'"},
  };
  for (const Case& c : cases) {
    // Starts from a handle that is not null, so the check after the call proves that a failure
    // overwrites it. The handle is not lost, as args still holds it.
    result = args[0];
    EXPECT_EQ(velkor_call_global(vm, c.module, c.name, 2, args, &result), c.status) << c.name;
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(error(), c.error);
  }
  // An error in the function is the script's own.
  EXPECT_EQ(velkor_call_global(vm, "shapes", "area", 1, args, nullptr), VELKOR_ERROR_RUNTIME);
  // Only w is given. The lookup and the call itself succeeded, so the status is a runtime error,
  // unlike the argument errors above.
  EXPECT_EQ(error(), "TypeError: area() missing 1 required positional argument: 'h'");
  for (velkor_value* v : args) velkor_release(vm, v);
}

// A call that gives NULL says why; one that succeeds leaves no reason.
TEST_F(EmbedTest, EveryNullHasAReason) {
  // Makes the __main__ module, without which the first case would report a missing module. It also
  // provides the x for the lookup that succeeds in the loop.
  ASSERT_EQ(run("x = 1\n"), VELKOR_OK);
  velkor_value* list = velkor_list(vm);
  velkor_value* dict = velkor_dict(vm);
  velkor_value* key = velkor_string(vm, "k", 1);
  struct Case {
    const char* what;
    std::function<velkor_value*()> call;
    const char* error;
  } cases[] = {
      {"global", [&] { return velkor_get_global(vm, nullptr, "y"); },
       "KeyError: 'no global y in module __main__'"},
      {"module", [&] { return velkor_get_global(vm, "m", "x"); },
       "KeyError: 'no module m'"},
      {"past the end", [&] { return velkor_list_get(vm, list, 0); },
       "KeyError: 'index out of range'"},
      {"item of a dictionary", [&] { return velkor_list_get(vm, dict, 0); },
       "TypeError: not a list"},
      {"key", [&] { return velkor_dict_get(vm, dict, key); }, "KeyError: 'k'"},
      {"key of a list", [&] { return velkor_dict_get(vm, list, key); },
       "TypeError: not a dictionary"},
      {"field", [&] { return velkor_get_field(vm, dict, "f"); }, "KeyError: 'f'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), nullptr) << c.what;
    EXPECT_EQ(error(), c.error) << c.what;
    // A lookup that succeeds, made after the error was compared, since it clears the reason.
    velkor_value* x = velkor_get_global(vm, nullptr, "x");
    EXPECT_EQ(error(), "") << "after " << c.what;
    velkor_release(vm, x);
  }
  for (velkor_value* v : {list, dict, key}) velkor_release(vm, v);
}

TEST_F(EmbedTest, CompileErrorsNameTheHostsText) {
  const std::string bad = "x = 1\nwhile x > 0\n    x = 0\n";
  EXPECT_EQ(velkor_run_source(vm, "m", bad.data(), bad.size(), "bad2.py"), VELKOR_ERROR_COMPILE);
  // The caret stands just past the end of the line, where the colon belongs: 6 columns of line
  // number and 11 of source put it in column 18.
  EXPECT_EQ(error(), "error: expected ':' after the 'while' line\nFile \"bad2.py\", line 2\n"
                     "   2: while x > 0\n                 ^\n");
  velkor_value* image = nullptr;
  // Without a file name from the host the report says <string>.
  EXPECT_EQ(velkor_compile(vm, bad.data(), bad.size(), nullptr, &image), VELKOR_ERROR_COMPILE);
  const std::string named = "error: expected ':' after the 'while' line\nFile \"<string>\", line 2\n";
  // Compares only the beginning, up to the line number; the quoted source line was checked in full
  // above.
  EXPECT_EQ(error().substr(0, named.size()), named);
  // What a script compiles names the file it gave.
  EXPECT_EQ(eval("compile('if x\\n', 'c.py')"),
            "error: error: expected ':' after the 'if' line\nFile \"c.py\", line 1\n   1: if x\n"
            "          ^\n");
}

}  // namespace
