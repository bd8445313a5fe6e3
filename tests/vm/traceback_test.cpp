// Errors nothing handles: the traceback a host is told of, and the report of
// a raise before any run loop.
#include <string>

#include "asm_test.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/raise.h"
#include "runtime/state.h"

namespace {

// Each image or call here ends in an error that nothing handles, and the exact report and exit
// status are compared. Such an error ends the process, so the code runs in a child that captures
// its output. Most images are built by hand, several around a module that calls a function f, so
// that the report has two frames to list or leave out. This native function calls its argument
// back, which puts C++ code between two interpreted frames.
vk_obj call_back(vk_vm* vm) {
  vk_obj f = vk_next_param(vm);
  return vk_call(vm, f, vk_params_of(vm, 0));
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    n++;
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a string shorter
  // than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class TracebackTest : public AsmTest {
 protected:
  // The report of the error nothing handles that the image ends in, run
  // with globals that stay reachable.
  std::string report(const ImageAsm& a) {
    return report_of([&] { run(a, keep(vk_dict_new(vm))); });
  }
  // A module that makes global "f" from body and calls it on line 5.
  static ImageAsm module_calling(const std::function<void(ImageAsm&)>& body) {
    ImageAsm a;
    a.op(VK_OP_REGS, 4)
        .pos(1, "def f():")
        .string(1, "t.py")
        .op(VK_OP_FILE, 1)
        .string(1, "?")
        .op(VK_OP_NAME, 1);
    a.def(1, "f_end");
    body(a);
    a.label("f_end").string(2, "f").op(VK_OP_GSET, 2, 1);
    a.pos(5, "f()")
        .string(1, "f")
        .op(VK_OP_GGET, 1, 1)
        .op(VK_OP_PARAMS, 2, 0, 0)
        .op(VK_OP_CALL, 3, 1, 2);
    a.op(VK_OP_EOF);
    return a;
  }
};

TEST_F(TracebackTest, ListsEveryFrameWithALineThenTheError) {
  ImageAsm a = module_calling([](ImageAsm& f) {
    f.op(VK_OP_REGS, 3).string(1, "t.py").op(VK_OP_FILE, 1).string(1, "f").op(VK_OP_NAME, 1);
    f.pos(2, "    x = y + 1").op(VK_OP_NONE, 1).number(2, 1).op(VK_OP_ADD, 1, 1, 2).op(VK_OP_EOF);
  });
  // The 13-byte line fills four payload words; its padding is not printed.
  EXPECT_EQ(report(a),
            "\n"
            "File \"t.py\", line 5, in ?\n f()\n"
            "File \"t.py\", line 2, in f\n     x = y + 1\n"
            "\nException:\nTypeError: unsupported operand type(s) for +: 'NoneType' and 'int'\n");
}

TEST_F(TracebackTest, FramesWithoutALineAreLeftOut) {
  ImageAsm a = module_calling(
      [](ImageAsm& f) { f.op(VK_OP_REGS, 2).string(1, "oops").op(VK_OP_RAISE, 1).op(VK_OP_EOF); });
  EXPECT_EQ(report(a), "\nFile \"t.py\", line 5, in ?\n f()\n\nException:\noops\n");
}

TEST_F(TracebackTest, EndlessRecursionOverflowsTheFrameStack) {
  for (int nregs : {3, 100}) {
    ImageAsm a = module_calling([nregs](ImageAsm& f) {
      f.op(VK_OP_REGS, nregs).pos(2, "f()").string(1, "f").op(VK_OP_GGET, 1, 1);
      f.op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 0, 1, 2).op(VK_OP_EOF);
    });
    const std::string out = report(a);
    EXPECT_TRUE(ends_with(out, "\nException:\nRecursionError: maximum recursion depth exceeded\n"))
        << nregs;
    // Small and wide frames alike fill all the frames: the module's and
    // one for each call but the last, of which three are printed and the
    // rest counted.
    EXPECT_EQ(count(out, "File \""), 4u) << nregs;
    EXPECT_EQ(count(out, "File \"?\", line 2, in ?\n f()\n"), 3u) << nregs;
    EXPECT_EQ(count(out, "[Previous line repeated " + std::to_string(VK_MAX_DEPTH - 4) +
                             " more times]\n"),
              1u)
        << nregs;
  }
}

TEST_F(TracebackTest, DisarmedHandlerDoesNotCatch) {
  ImageAsm a;
  a.op(VK_OP_REGS, 2).setjmp("handler").setjmp_off().string(1, "after disarm").op(VK_OP_RAISE, 1);
  a.label("handler").op(VK_OP_EOF);
  EXPECT_EQ(report(a), "\n\nException:\nafter disarm\n");
}

TEST_F(TracebackTest, HandlerCatchesOnce) {
  ImageAsm a;
  a.op(VK_OP_REGS, 2).setjmp("handler").string(1, "first").op(VK_OP_RAISE, 1);
  a.label("handler").string(1, "second").op(VK_OP_RAISE, 1);
  EXPECT_EQ(report(a), "\n\nException:\nsecond\n");
}

TEST_F(TracebackTest, BareRaiseShowsTheLastError) {
  ImageAsm a;
  a.op(VK_OP_REGS, 2).setjmp("handler").string(1, "first").op(VK_OP_RAISE, 1);
  a.label("handler").op(VK_OP_NONE, 1).op(VK_OP_RAISE, 1);
  EXPECT_EQ(report(a), "\n\nException:\nfirst\n");

  // In a state that has raised nothing yet.
  vm->exc = vk_none;
  ImageAsm never;
  never.op(VK_OP_REGS, 2).op(VK_OP_NONE, 1).op(VK_OP_RAISE, 1);
  EXPECT_EQ(report(never), "\n\nException:\nNone\n");
}

TEST_F(TracebackTest, AnErrorNothingHandlesInsideACallbackListsEveryFrame) {
  builtin("call_back", call_back);
  ImageAsm b;
  b.op(VK_OP_REGS, 4).pos(1, "x").def(1, "f_end");
  b.op(VK_OP_REGS, 2).pos(9, "raise").string(1, "deep").op(VK_OP_RAISE, 1).op(VK_OP_EOF);
  b.label("f_end").string(2, "call_back").op(VK_OP_GGET, 2, 2).op(VK_OP_PARAMS, 3, 1, 1);
  b.op(VK_OP_CALL, 0, 2, 3).op(VK_OP_EOF);
  EXPECT_EQ(
      report(b),
      "\nFile \"?\", line 1, in ?\n x\nFile \"?\", line 9, in ?\n raise\n\nException:\ndeep\n");
}

TEST_F(TracebackTest, RaiseWithNoRunLoopReportsTheValueAlone) {
  EXPECT_EQ(report_of([this] { vk_raise_msg(vm, "RuntimeError: early"); }),
            "\nException:\nRuntimeError: early\n");
}

}  // namespace
