// The embedding interface: each entry point, each way a call can fail, and
// the interpreter going on after every failure.
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "embed/c_host.h"
#include "embed/embed_fixture.h"

namespace {

using namespace std::string_literals;

// The size test comes first because both sizes are unsigned: with a tail longer than s the
// subtraction would wrap, and compare would throw for a start past the end. A short s therefore
// gives false. For "abcd" and "cd" the compare starts at 2.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(EmbedTest, RunsSourceThenReadsWritesAndCallsItsGlobals) {
  ASSERT_EQ(run("x = 6 * 7\ndef add(a, b):\n    return a + b\n"), VELKOR_OK);
  velkor_value* x = velkor_get_global(vm, nullptr, "x");
  EXPECT_EQ(velkor_type_of(x), VELKOR_NUMBER);
  EXPECT_EQ(velkor_to_number(x), 42);

  // The source was run with a null module name, and its function is found under "__main__", so the
  // two spellings reach the same module.
  velkor_value* add = velkor_get_global(vm, "__main__", "add");
  // The arguments are handles this test owns. The call does not take them over, so they are
  // released below with the rest.
  velkor_value* args[] = {velkor_number(vm, 2), velkor_number(vm, 3)};
  velkor_value* sum = nullptr;
  ASSERT_EQ(velkor_call(vm, add, 2, args, &sum), VELKOR_OK);
  EXPECT_EQ(velkor_to_number(sum), 5);

  velkor_value* word = velkor_string(vm, "hi", 2);
  ASSERT_EQ(velkor_set_global(vm, nullptr, "w", word), VELKOR_OK);
  EXPECT_EQ(eval("w + w"), "hihi");
  // A second run in the same module sees what the first defined.
  ASSERT_EQ(run("y = add(x, 1)\n"), VELKOR_OK);
  // x is still 42 from the first run, so add(x, 1) gives 43.
  EXPECT_EQ(eval("y"), "43");
  EXPECT_EQ(velkor_get_global(vm, nullptr, "missing"), nullptr);
  EXPECT_EQ(velkor_get_global(vm, "nosuchmodule", "x"), nullptr);
  // The two failed lookups gave null and leave nothing to release; every other handle goes back
  // once.
  for (velkor_value* v : {x, add, args[0], args[1], sum, word}) velkor_release(vm, v);
}

TEST_F(EmbedTest, ModulesKeepTheirOwnGlobals) {
  ASSERT_EQ(run("n = 1\n", "a"), VELKOR_OK);
  ASSERT_EQ(run("n = 2\n", "b"), VELKOR_OK);
  EXPECT_EQ(eval("n", "a"), "1");
  EXPECT_EQ(eval("n", "b"), "2");
  // The expression runs in the default module, so it also shows that a script can reach a module
  // the host named, through MODULES.
  EXPECT_EQ(eval("MODULES['a']['__name__']"), "a");
}

TEST_F(EmbedTest, CompiledImageRunsAsAModule) {
  const std::string src = "y = 5\n";
  velkor_value* image = nullptr;
  ASSERT_EQ(velkor_compile(vm, src.data(), src.size(), "m.py", &image), VELKOR_OK);
  // An image is an ordinary string value. That is why the failure cases below can pass a handmade
  // string, or a number, where an image is expected.
  EXPECT_EQ(velkor_type_of(image), VELKOR_STRING);
  // The file name was given to the compile; the module name is chosen only here, when the image
  // runs.
  ASSERT_EQ(velkor_run_image(vm, "m", image), VELKOR_OK);
  EXPECT_EQ(eval("y", "m"), "5");
  velkor_release(vm, image);
}

TEST_F(EmbedTest, RunsAFile) {
  // mkstemp writes the real name over the six X characters, so this must be a writable array and
  // not a pointer to a literal.
  char path[] = "/tmp/vk-embed-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string src = "z = 'from a file'\n";
  ASSERT_EQ(write(fd, src.data(), src.size()), static_cast<ssize_t>(src.size()));
  close(fd);
  // EXPECT and not ASSERT, so that a failure here still reaches the unlink below.
  EXPECT_EQ(velkor_run_file(vm, "f", path), VELKOR_OK);
  EXPECT_EQ(eval("z", "f"), "from a file");
  unlink(path);
}

// Every failure comes back as a status with its texts, and the interpreter
// goes on: the next call works.
TEST_F(EmbedTest, EachFailureIsAStatusAndTheInterpreterGoesOn) {
  // The lambdas capture by reference and run only in the loop below, so both handles must stay
  // open until it ends. The number serves wherever a string, a function or a list is wanted.
  velkor_value* not_a_string = velkor_number(vm, 1);
  // Being a string, this gets past the type check that refuses the number. It fails only when the
  // image is read, hence a runtime status where the number gets an argument one.
  velkor_value* bad_image = velkor_string(vm, "\xff\xff\xff\xff", 4);
  struct Case {
    const char* what;
    std::function<velkor_status()> call;
    velkor_status status;
    std::string error;  // the whole error, or its start when it ends in '*'
  } cases[] = {
      {"syntax error", [&] { return run("if x\n"); }, VELKOR_ERROR_COMPILE, "error: expected ':'*"},
      {"runtime error", [&] { return run("x = 1 + 'a'\n"); }, VELKOR_ERROR_RUNTIME,
       "TypeError: unsupported operand type(s) for +: 'int' and 'str'"},
      {"raised value", [&] { return run("raise [1, 2]\n"); }, VELKOR_ERROR_RUNTIME, "<list *"},
      {"compile error",
       [&] {
         // Starts as null and must still be null afterwards: a failed compile hands out no image
         // to release.
         velkor_value* image = nullptr;
         velkor_status st = velkor_compile(vm, "def", 3, nullptr, &image);
         EXPECT_EQ(image, nullptr);
         return st;
       },
       VELKOR_ERROR_COMPILE, "error: *"},
      {"eval of a statement", [&] { return velkor_eval(vm, nullptr, "x = 1", 5, nullptr); },
       VELKOR_ERROR_COMPILE, "error: *"},
      {"missing file", [&] { return velkor_run_file(vm, "f", "/nonexistent/x.py"); },
       VELKOR_ERROR_FILE, "OSError: cannot read /nonexistent/x.py"},
      {"image of another type", [&] { return velkor_run_image(vm, "m", not_a_string); },
       VELKOR_ERROR_ARGUMENT, "TypeError: image is not a string"},
      {"damaged image", [&] { return velkor_run_image(vm, "m", bad_image); }, VELKOR_ERROR_RUNTIME,
       "RuntimeError: invalid module image"},
      {"call of a number", [&] { return velkor_call(vm, not_a_string, 0, nullptr, nullptr); },
       VELKOR_ERROR_ARGUMENT, "TypeError: object is not callable"},
      {"list operation on a number",
       [&] { return velkor_list_append(vm, not_a_string, not_a_string); }, VELKOR_ERROR_ARGUMENT,
       "TypeError: not a list"},
  };
  // The order inside the loop matters. The texts describe the latest call, so they are compared
  // before eval runs, and the check that they are cleared comes after it.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    // Each expected text is nonempty, which back() needs. A closing star is dropped from both
    // sides of the comparison: "<list *" has 7 characters, so the first 6 of the error must be
    // "<list ".
    if (c.error.back() == '*') {
      EXPECT_EQ(error().substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1))
          << c.what << ": " << error();
    } else {
      EXPECT_EQ(error(), c.error) << c.what;
    }
    // Uses the actual error and not the expected one, so the cases that give only a beginning are
    // checked here against the whole text.
    EXPECT_TRUE(ends_with(traceback(), "\nException:\n" + error() + "\n")) << c.what;
    EXPECT_EQ(eval("1 + 1"), "2") << "after " << c.what;
    EXPECT_EQ(error(), "") << "a call that succeeds clears the texts";
  }
  velkor_release(vm, not_a_string);
  velkor_release(vm, bad_image);
}

// A SystemExit left unhandled ends the call with VELKOR_EXIT and the
// status Python's exit gives; the interpreter goes on.
TEST_F(EmbedTest, SystemExitEndsTheCallWithItsStatus) {
  // An integer is the status itself, and None or no argument gives 0. Anything else gives 1 and
  // leaves its text as the error, which includes 2.5, a number but not an integer. The last case
  // shows that "except Exception" does not catch the exit.
  const struct {
    const char* source;
    int status;
    const char* error;
  } cases[] = {
      {"import sys\nsys.exit(3)\n", 3, ""},
      {"exit()\n", 0, ""},
      {"raise SystemExit(None)\n", 0, ""},
      {"import sys\nsys.exit('bye')\n", 1, "bye"},
      {"raise SystemExit(2.5)\n", 1, "2.500000"},
      {"try:\n    exit(7)\nexcept Exception:\n    pass\n", 7, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.source), VELKOR_EXIT) << c.source;
    EXPECT_EQ(velkor_exit_status(vm), c.status) << c.source;
    EXPECT_EQ(error(), c.error) << c.source;
  }
  // A handler that names SystemExit does catch it, and then the call ends as an ordinary success.
  EXPECT_EQ(run("try:\n    exit(7)\nexcept SystemExit:\n    x = 1\n"), VELKOR_OK);
  EXPECT_EQ(eval("1 + 1"), "2");
}

TEST_F(EmbedTest, TracebackIsWhatTheCommandLinePrints) {
  ASSERT_EQ(run("def f(x):\n    return x + 'a'\n\nf(1)\n"), VELKOR_ERROR_RUNTIME);
  // Frames run from the outermost inwards. A source line is printed after one space with its own
  // indentation kept, so the return line, indented by four, shows five.
  EXPECT_EQ(traceback(),
            "\nFile \"t.py\", line 4, in ?\n f(1)\n"
            "File \"t.py\", line 2, in f\n     return x + 'a'\n"
            "\nException:\nTypeError: unsupported operand type(s) for +: 'int' and 'str'\n"s);
}

velkor_value* twice(velkor* vm, int argc, velkor_value* const* argv, void* userdata) {
  // Counts before looking at the arguments, so calls that end in an error are counted too.
  ++*static_cast<int*>(userdata);
  // argc is tested first because argv[0] may be read only when there is an argument.
  if (argc < 1 || velkor_type_of(argv[0]) != VELKOR_NUMBER) {
    velkor_raise(vm, "TypeError: a number please");
    return nullptr;
  }
  return velkor_number(vm, 2 * velkor_to_number(argv[0]));
}

TEST_F(EmbedTest, NativeFunctionsReturnValuesAndRaiseErrors) {
  // The interpreter is given the address of this local, so no script may call twice once the test
  // body has returned.
  int calls = 0;
  ASSERT_EQ(velkor_register(vm, "twice", twice, &calls), VELKOR_OK);
  EXPECT_EQ(eval("twice(21)"), "42");
  // A native function stored in a class is called without a self, as the
  // builtins are.
  ASSERT_EQ(run("class C:\n    t = twice\nr = C().t(4)\n"), VELKOR_OK);
  EXPECT_EQ(eval("r"), "8");
  ASSERT_EQ(run("try:\n    twice('x')\nexcept:\n    caught = 1\n"), VELKOR_OK);
  EXPECT_EQ(eval("caught"), "1");
  EXPECT_EQ(run("twice()\n"), VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(error(), "TypeError: a number please");
  // The four are twice(21), C().t(4), twice('x') and twice(); the two refused calls are among
  // them.
  EXPECT_EQ(calls, 4);

  // A function value the host holds by handle and calls directly, with no script involved.
  velkor_value* f = velkor_new_function(vm, "twice", twice, &calls);
  velkor_value* three = velkor_number(vm, 3);
  velkor_value* r = nullptr;
  ASSERT_EQ(velkor_call(vm, f, 1, &three, &r), VELKOR_OK);
  EXPECT_EQ(velkor_to_number(r), 6);
  for (velkor_value* v : {f, three, r}) velkor_release(vm, v);
}

// host -> script -> native -> script, failing at the deepest level: the
// native sees the inner failure as a status and raises its own error, which
// the outer script does not handle.
velkor_value* relay(velkor* vm, int argc, velkor_value* const* argv, void*) {
  EXPECT_EQ(argc, 1);
  // The failure of the inner script comes back here as a status. It does not unwind through this
  // native frame, so relay decides what its own caller sees.
  velkor_status st = velkor_call(vm, argv[0], 0, nullptr, nullptr);
  EXPECT_EQ(st, VELKOR_ERROR_RUNTIME);
  // Both texts are copied into strings, since raising below replaces what the interpreter reports.
  const std::string inner = velkor_error(vm, nullptr);
  size_t n = 0;
  const char* text = velkor_traceback(vm, &n);
  const std::string tb(text, n);
  // The inner report lists every running frame, the outer ones too.
  EXPECT_NE(tb.find("File \"t.py\", line 3, in "), std::string::npos) << tb;
  EXPECT_NE(tb.find("line 6, in deepest"), std::string::npos) << tb;
  // The temporary string lives until the end of this statement, which covers the whole call.
  velkor_raise(vm, ("relay saw: " + inner).c_str());
  return nullptr;
}

TEST_F(EmbedTest, ErrorAtTheDeepestLevelOfNestedCalls) {
  ASSERT_EQ(velkor_register(vm, "relay", relay, nullptr), VELKOR_OK);
  ASSERT_EQ(run("def outer():\n"
                "    x = 1\n"
                "    relay(deepest)\n"
                "    return 'not reached'\n"
                "def deepest():\n"
                "    raise 'deep'\n"),
            VELKOR_OK);
  velkor_value* outer = velkor_get_global(vm, nullptr, "outer");
  EXPECT_EQ(velkor_call(vm, outer, 0, nullptr, nullptr), VELKOR_ERROR_RUNTIME);
  EXPECT_EQ(error(), "relay saw: deep");
  // Only outer is listed: deepest had already ended when relay raised its own error. There is no
  // "in ?" entry either, as the host called outer directly.
  EXPECT_EQ(traceback(),
            "\nFile \"t.py\", line 3, in outer\n     relay(deepest)\n"
            "\nException:\nrelay saw: deep\n"s);
  // A handler in the outer script catches what the native raised.
  ASSERT_EQ(run("def guarded():\n"
                "    try:\n"
                "        relay(deepest)\n"
                "    except:\n"
                "        return 'handled'\n"),
            VELKOR_OK);
  EXPECT_EQ(eval("guarded()"), "handled");
  velkor_release(vm, outer);
}

TEST(Embed, ManyInterpretersInOneProcess) {
  std::vector<velkor*> vms;
  for (int i = 0; i < 6; i++) {
    vms.push_back(velkor_new(nullptr));
    ASSERT_NE(vms.back(), nullptr);
    // Each interpreter gets its own n under the same name, so a shared global would show as a
    // wrong product later: the one with n = 4 must answer 40.
    const std::string src = "n = " + std::to_string(i) + "\ndef f():\n    return n * 10\n";
    ASSERT_EQ(velkor_run_source(vms.back(), nullptr, src.data(), src.size(), nullptr), VELKOR_OK);
  }
  // Interleaved calls, one of them failing, each seeing only its own state.
  EXPECT_EQ(velkor_run_source(vms[2], nullptr, "boom(", 5, nullptr), VELKOR_ERROR_COMPILE);
  // Includes the interpreter whose compile has just failed; its f must still work. Each handle is
  // released to the interpreter that gave it.
  for (size_t i = 0; i < vms.size(); i++) {
    velkor_value* f = velkor_get_global(vms[i], nullptr, "f");
    velkor_value* r = nullptr;
    ASSERT_EQ(velkor_call(vms[i], f, 0, nullptr, &r), VELKOR_OK);
    EXPECT_EQ(velkor_to_number(r), 10.0 * static_cast<double>(i));
    velkor_release(vms[i], f);
    velkor_release(vms[i], r);
  }
  // Freed out of order, with handles still open.
  velkor_number(vms[3], 1);
  // Each index from 0 to 5 appears exactly once, beginning with the interpreter that has the
  // unreleased handle.
  for (size_t i : {3u, 0u, 5u, 1u, 4u, 2u}) velkor_free(vms[i]);
}

TEST_F(EmbedTest, ValuesBuiltByTheHostAreSeenByScripts) {
  velkor_value* list = velkor_list(vm);
  velkor_value* dict = velkor_dict(vm);
  // The length is passed because the text holds a zero byte, where a C string would end after one
  // character.
  velkor_value* key = velkor_string(vm, "k\0z", 3);
  velkor_value* one = velkor_number(vm, 1);
  velkor_value* none = velkor_none(vm);
  ASSERT_EQ(velkor_list_append(vm, list, one), VELKOR_OK);
  ASSERT_EQ(velkor_list_append(vm, list, key), VELKOR_OK);
  ASSERT_EQ(velkor_list_append(vm, list, none), VELKOR_OK);
  // Replaces the None at index 2, leaving 1, the key and 1. The script below reads that last item
  // and adds 1, which gives the 2 checked later.
  ASSERT_EQ(velkor_list_set(vm, list, 2, one), VELKOR_OK);
  // Index 3 equals the length: setting replaces an item and does not extend the list.
  EXPECT_EQ(velkor_list_set(vm, list, 3, one), VELKOR_ERROR_ARGUMENT);
  ASSERT_EQ(velkor_dict_set(vm, dict, key, list), VELKOR_OK);
  ASSERT_EQ(velkor_set_global(vm, nullptr, "d", dict), VELKOR_OK);
  EXPECT_EQ(eval("len(d['k' + chr(0) + 'z'])"), "3");
  ASSERT_EQ(run("d['added'] = d['k' + chr(0) + 'z'][2] + 1\n"), VELKOR_OK);

  EXPECT_EQ(velkor_length(list), 3u);
  // The second entry is the one the script added: the global and this handle are the same
  // dictionary, not copies.
  EXPECT_EQ(velkor_length(dict), 2u);
  EXPECT_EQ(velkor_length(key), 3u);
  EXPECT_EQ(bytes(key), "k\0z"s);
  velkor_value* item = velkor_list_get(vm, list, 1);
  EXPECT_EQ(bytes(item), "k\0z"s);
  EXPECT_EQ(velkor_list_get(vm, list, 3), nullptr);
  std::vector<std::string> keys;
  // The cursor must start at 0 and is left to velkor_dict_next between rounds. Each round that
  // returns true gives new handles for key and value, to be released before the next.
  size_t cursor = 0;
  velkor_value *k = nullptr, *v = nullptr;
  while (velkor_dict_next(vm, dict, &cursor, &k, &v)) {
    keys.push_back(bytes(k));
    velkor_release(vm, k);
    velkor_release(vm, v);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"k\0z"s, "added"}));  // in insertion order
  velkor_value* added_key = velkor_string(vm, "added", 5);
  velkor_value* added = velkor_dict_get(vm, dict, added_key);
  EXPECT_EQ(velkor_to_number(added), 2);
  EXPECT_EQ(velkor_dict_get(vm, dict, one), nullptr);
  // Inspecting a value of another type gives the neutral answer.
  EXPECT_EQ(velkor_to_number(key), 0);
  // A number is not converted to text here; the answer is null.
  EXPECT_EQ(velkor_to_string(one, nullptr), nullptr);
  EXPECT_EQ(velkor_type_of(nullptr), VELKOR_NONE);
  for (velkor_value* h : {list, dict, key, one, none, item, added_key, added})
    velkor_release(vm, h);
}

// A handle keeps its value through any number of collections; without
// one, nothing keeps it.
TEST_F(EmbedTest, HandlesKeepValuesAcrossCollections) {
  velkor_value* kept = nullptr;
  // The 12 is the length of the expression in bytes; its value is 3 * 1000 = 3000 bytes long.
  ASSERT_EQ(velkor_eval(vm, nullptr, "'abc' * 1000", 12, &kept), VELKOR_OK);
  // A second handle to the same value, released on its own: the first loop runs with both open,
  // the next with this one only.
  velkor_value* copy = velkor_retain(vm, kept);
  // Each round drops the list and string of the round before, so the loop keeps making garbage to
  // collect.
  ASSERT_EQ(run("junk = []\nfor i in range(200000):\n    junk = [str(i)]\n"), VELKOR_OK);
  velkor_release(vm, kept);
  ASSERT_EQ(run("for i in range(200000):\n    junk = [str(i)]\n"), VELKOR_OK);
  EXPECT_EQ(velkor_length(copy), 3000u);
  EXPECT_EQ(bytes(copy).substr(2997), "abc");
  velkor_release(vm, copy);
}

// Uses no fixture, because the C function takes only a number and no interpreter.
TEST(Embed, TheHeaderServesACHost) { EXPECT_EQ(vk_c_host_twice(21), 42); }

}  // namespace
