// vk_call on every kind of callee, raising, handlers and unwinding across
// frames and native activations.
#include "runtime/function.h"
#include "runtime/raise.h"

#include <string>
#include <vector>

#include "asm_test.h"
#include "builtins/builtins.h"
#include "runtime/dict.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "support/child.h"

namespace {

// The texts of the arguments the recorder last received.
std::vector<std::string> received;

std::string as_bytes(vk_vm* vm, vk_obj v) {
  vk_obj t = vk_text(vm, v);
  return std::string(t.text(), static_cast<size_t>(t.len()));
}

vk_obj recorder(vk_vm* vm) {
  received.clear();
  VK_LOOP(vm, i, v) { received.push_back(as_bytes(vm, v)); }
  return vk_num(42);
}

// Calls its first argument with no arguments; notes whether it got control
// back.
bool native_continued = false;
vk_obj call_back(vk_vm* vm) {
  vk_obj f = vk_next_param(vm);
  vk_obj r = vk_call(vm, f, vk_params_of(vm, 0));
  native_continued = true;
  return r;
}

class CallTest : public AsmTest {
 protected:
  void SetUp() override {
    AsmTest::SetUp();
    received.clear();
    native_continued = false;
    globals_ = keep(vk_dict_new(vm));
    builtin("recorder", recorder);
    builtin("call_back", call_back);
  }
  void set_global(const char* name, vk_obj v) { vk_set(vm, globals_, vk_str_lit(name), v); }
  vk_obj get_global(const char* name) { return vk_get(vm, globals_, vk_str_lit(name)); }
  bool has_global(const char* name) { return vk_has(vm, globals_, vk_str_lit(name)).num() != 0; }

  // R[r] = global name.
  static void gget(ImageAsm& a, int r, const char* name) { a.string(r, name).op(VK_OP_GGET, r, r); }
  // R[r] = global callee(1, 2), using registers r to r + 3.
  static void call12(ImageAsm& a, int r, const char* callee) {
    gget(a, r + 1, callee);
    a.number(r + 2, 1)
        .number(r + 3, 2)
        .op(VK_OP_PARAMS, r + 2, r + 2, 2)
        .op(VK_OP_CALL, r, r + 1, r + 2);
  }
  // A function body that calls global callee without arguments and then,
  // should it ever get control back, sets global mark. The body is bound to
  // global name.
  static void caller_fn(ImageAsm& a, const std::string& name, const char* callee,
                        const char* mark) {
    a.def(1, name + "_end").op(VK_OP_REGS, 4);
    gget(a, 1, callee);
    a.op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 3, 1, 2);
    a.string(1, mark).op(VK_OP_GSET, 1, 3).op(VK_OP_RETURN, 3);
    a.label(name + "_end").string(2, name).op(VK_OP_GSET, 2, 1);
  }
  // A function raising the string "boom", bound to global name.
  static void raiser_fn(ImageAsm& a, const std::string& name) {
    a.def(1, name + "_end").op(VK_OP_REGS, 2).string(1, "boom").op(VK_OP_RAISE, 1).op(VK_OP_EOF);
    a.label(name + "_end").string(2, name).op(VK_OP_GSET, 2, 1);
  }
  // The bytecode function of a body that returns a copy of its argument list.
  vk_obj args_copier() {
    ImageAsm a;
    a.op(VK_OP_REGS, 2).def(1, "end");
    a.op(VK_OP_REGS, 3).string(2, "*").op(VK_OP_GET, 1, 0, 2).op(VK_OP_RETURN, 1);
    a.label("end").op(VK_OP_RETURN, 1);
    return run(a, globals_);
  }

  vk_obj globals_{};
};

TEST_F(CallTest, NativeAndBoundNativeReceiveTheirArguments) {
  ImageAsm a;
  a.op(VK_OP_REGS, 8);
  call12(a, 1, "recorder");
  a.op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(a).num(), 42);
  EXPECT_EQ(received, (std::vector<std::string>{"1", "2"}));

  set_global("m", vk_fnc_bound(vm, vk_str_lit("me"), recorder));
  ImageAsm b;
  b.op(VK_OP_REGS, 8);
  call12(b, 1, "m");
  b.op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(b, globals_).num(), 42);
  EXPECT_EQ(received, (std::vector<std::string>{"me", "1", "2"}));
}

TEST_F(CallTest, BytecodeMethodSeesSelfInItsArgumentList) {
  vk_obj fn = args_copier();
  ASSERT_EQ(fn.tag(), VK_FNC);
  set_global("plain", fn);
  set_global("method", vk_fnc_rebind(vm, fn, vk_str_lit("me")));
  for (const char* callee : {"plain", "method"}) {
    ImageAsm a;
    a.op(VK_OP_REGS, 8);
    call12(a, 1, callee);
    a.op(VK_OP_RETURN, 1);
    vk_obj r = run(a, globals_);
    ASSERT_EQ(r.tag(), VK_LIST);
    std::string joined;
    for (int32_t i = 0; i < r.list()->len; i++) joined += text(r.list()->items[i]) + ",";
    EXPECT_EQ(joined, std::string(callee) == "plain" ? "1,2," : "me,1,2,");
  }
}

TEST_F(CallTest, HostCallsWithoutArguments) {
  // A bytecode function called with None sees None in R[0].
  ImageAsm a;
  a.op(VK_OP_REGS, 2)
      .def(1, "end")
      .op(VK_OP_REGS, 1)
      .op(VK_OP_RETURN, 0)
      .label("end")
      .op(VK_OP_RETURN, 1);
  vk_obj fn = run(a);
  vk_obj r = vk_call(vm, fn, vk_num(5));
  EXPECT_EQ(r.num(), 5);
  r = vk_call(vm, fn, vk_none);
  EXPECT_EQ(r.tag(), VK_NONE);
  EXPECT_EQ(vm->depth, 0);
  EXPECT_EQ(vm->call_depth, 0);
  // Everything that inserts into or reads the argument list needs a list.
  vk_obj native = vk_fnc_native(vm, recorder);
  EXPECT_RAISES(vk_call(vm, native, vk_none), "TypeError: argument list expected");
  EXPECT_RAISES(vk_call(vm, vk_fnc_rebind(vm, fn, vk_num(1)), vk_none),
                "TypeError: argument list expected");
  EXPECT_EQ(vm->depth, 0);
}

TEST_F(CallTest, DictionaryHooks) {
  vk_obj rec = vk_fnc_native(vm, recorder);
  // A plain class whose meta provides "__new__": the class comes first.
  vk_obj base = keep(vk_dict_new(vm));
  vk_set(vm, base, vk_str_lit("__new__"), rec);
  vk_obj klass = vk_dict_new(vm);
  klass.dict()->meta = base;
  set_global("klass", klass);
  // An object with its own "__call__" gets the arguments unchanged; one
  // that inherits it gets itself first (the hook comes back bound).
  vk_obj own = vk_dict_new(vm);
  own = own.with_lo(VK_DICT_OBJECT);
  vk_set(vm, own, vk_str_lit("__call__"), rec);
  set_global("own", own);
  vk_obj inherits = vk_dict_new(vm);
  inherits = inherits.with_lo(VK_DICT_OBJECT);
  inherits.dict()->meta = base;
  vk_set(vm, base, vk_str_lit("__call__"), rec);
  set_global("inherits", inherits);

  struct Case {
    const char* callee;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"klass", {text(klass), "1", "2"}},
      {"own", {"1", "2"}},
      {"inherits", {text(inherits), "1", "2"}},
  };
  for (const Case& c : cases) {
    ImageAsm a;
    a.op(VK_OP_REGS, 8);
    call12(a, 1, c.callee);
    a.op(VK_OP_RETURN, 1);
    EXPECT_EQ(run(a, globals_).num(), 42) << c.callee;
    EXPECT_EQ(received, c.want) << c.callee;
  }
}

TEST_F(CallTest, ClassCallWithANativeInitLeavesNothingPinned) {
  // The dispatch loop makes the instance of a class whose "__new__" is
  // object's and keeps it pinned only while the native "__init__" runs.
  vk_obj klass = vk_dict_new(vm);
  vk_set(vm, klass, vk_str_lit("__new__"), vk_fnc_native(vm, vk_object_new));
  vk_set(vm, klass, vk_str_lit("__init__"), vk_fnc_native(vm, recorder));
  set_global("klass", klass);
  ImageAsm a;
  a.op(VK_OP_REGS, 8);
  call12(a, 1, "klass");
  a.op(VK_OP_RETURN, 1);
  vk_obj made = run(a, globals_);
  ASSERT_EQ(made.tag(), VK_DICT);
  EXPECT_EQ(made.dict()->meta.dict(), klass.dict());
  EXPECT_EQ(received, (std::vector<std::string>{text(made), "1", "2"}));
  EXPECT_EQ(vm->pins.list()->len, 0);
}

// A value that cannot be called raises a TypeError naming its type, and
// prints nothing.
TEST_F(CallTest, NotCallableRaisesATypeErrorNamingTheType) {
  vk_obj raw = vk_dict_new(vm);
  raw = raw.with_lo(VK_DICT_RAW);
  vk_set(vm, raw, vk_str_lit("__new__"), vk_fnc_native(vm, recorder));
  set_global("raw", raw);
  vk_obj obj = vk_dict_new(vm);
  obj = obj.with_lo(VK_DICT_OBJECT);
  vk_set(vm, obj, vk_str_lit("__new__"), vk_fnc_native(vm, recorder));  // not a hook of objects
  set_global("obj", obj);
  set_global("plain", vk_dict_new(vm));
  set_global("three", vk_num(3));
  set_global("word", vk_str_lit("word"));
  set_global("nothing", vk_none);
  const char* callees[] = {"three", "word", "nothing", "plain", "raw", "obj"};

  ChildResult r = run_in_child([&] {
    for (const char* callee : callees) {
      ImageAsm a;
      a.op(VK_OP_REGS, 8).setjmp("handler");
      call12(a, 1, callee);
      a.string(0, "returned").op(VK_OP_RETURN, 0);
      a.label("handler").string(0, "caught").op(VK_OP_RETURN, 0);
      vk_obj result = run(a, globals_);
      std::printf("%s: %s\n", bytes(result).c_str(), text(vm->exc).c_str());
    }
  });
  EXPECT_EQ(r.status, 0);
  std::string want;
  for (const char* type : {"int", "str", "NoneType", "dict", "dict", "dict"}) {
    want += std::string("caught: TypeError: '") + type + "' object is not callable\n";
  }
  EXPECT_EQ(r.out, want);
}

TEST_F(CallTest, NativeRecursionThroughADictionaryEndsInAnError) {
  vk_obj loop = vk_dict_new(vm);
  loop = loop.with_lo(VK_DICT_OBJECT);
  vk_set(vm, loop, vk_str_lit("__call__"), loop);
  set_global("loop", loop);
  EXPECT_RAISES(vk_call(vm, loop, vk_params_of(vm, 0)), "RecursionError: maximum recursion depth exceeded");

  // From running code: caught by the frame's handler, after which calls
  // work normally again.
  for (int round = 0; round < 2; round++) {
    ImageAsm a;
    a.op(VK_OP_REGS, 8).setjmp("handler");
    call12(a, 1, "loop");
    a.label("handler");
    call12(a, 1, "recorder");
    a.op(VK_OP_RETURN, 1);
    EXPECT_EQ(run(a, globals_).num(), 42);
    EXPECT_EQ(text(vm->exc), "RecursionError: maximum recursion depth exceeded");
    EXPECT_EQ(vm->call_depth, 0);
    EXPECT_EQ(vm->run_depth, 0);
  }
}

TEST_F(CallTest, HandlerThreeCallsOutCatches) {
  ImageAsm a;
  a.op(VK_OP_REGS, 8);
  raiser_fn(a, "f3");
  caller_fn(a, "f2", "f3", "after_f3");
  caller_fn(a, "f1", "f2", "after_f2");
  a.number(5, 7).setjmp("handler");
  gget(a, 1, "f1");
  a.op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 5, 1, 2);
  a.string(0, "not caught").op(VK_OP_RETURN, 0);
  a.label("handler").op(VK_OP_RETURN, 5);
  vk_obj r = run(a, globals_);
  // The interrupted call's destination keeps what it held: nothing was
  // returned to it.
  EXPECT_EQ(r.tag(), VK_NUMBER);
  EXPECT_EQ(r.num(), 7);
  EXPECT_EQ(text(vm->exc), "boom");
  EXPECT_FALSE(has_global("after_f3"));
  EXPECT_FALSE(has_global("after_f2"));
  EXPECT_EQ(vm->depth, 0);
  EXPECT_EQ(vm->call_depth, 0);
  EXPECT_EQ(vm->run_depth, 0);
}

TEST_F(CallTest, NewestHandlerWins) {
  // f catches its own error and returns normally to the caller, whose
  // handler stays armed and unused.
  ImageAsm a;
  a.op(VK_OP_REGS, 8);
  a.def(1, "f_end").op(VK_OP_REGS, 3).setjmp("f_handler").string(1, "inner").op(VK_OP_RAISE, 1);
  a.label("f_handler").number(2, 5).op(VK_OP_RETURN, 2);
  a.label("f_end").string(2, "f").op(VK_OP_GSET, 2, 1);
  a.setjmp("handler");
  gget(a, 1, "f");
  a.op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 3, 1, 2).op(VK_OP_RETURN, 3);
  a.label("handler").string(3, "outer handler").op(VK_OP_RETURN, 3);
  vk_obj r = run(a, globals_);
  EXPECT_EQ(text(r), "5");
  EXPECT_EQ(text(vm->exc), "inner");
}

TEST_F(CallTest, NativeCodeNeverContinuesAfterARaise) {
  ImageAsm a;
  a.op(VK_OP_REGS, 8);
  raiser_fn(a, "raiser");
  a.setjmp("handler");
  gget(a, 1, "call_back");
  gget(a, 2, "raiser");
  a.op(VK_OP_PARAMS, 3, 2, 1).op(VK_OP_CALL, 4, 1, 3);
  a.string(0, "returned").op(VK_OP_RETURN, 0);
  a.label("handler").string(0, "caught").op(VK_OP_RETURN, 0);
  EXPECT_EQ(bytes(run(a, globals_)), "caught");
  EXPECT_FALSE(native_continued);
  EXPECT_EQ(vm->call_depth, 0);

  // A handler in the callback's own frame keeps the error inside it.
  ImageAsm b;
  b.op(VK_OP_REGS, 8);
  b.def(1, "f_end").op(VK_OP_REGS, 3).setjmp("f_handler").string(1, "x").op(VK_OP_RAISE, 1);
  b.label("f_handler").number(2, 6).op(VK_OP_RETURN, 2);
  b.label("f_end");
  gget(b, 2, "call_back");
  b.op(VK_OP_PARAMS, 3, 1, 1).op(VK_OP_CALL, 4, 2, 3).op(VK_OP_RETURN, 4);
  EXPECT_EQ(run(b, globals_).num(), 6);
  EXPECT_TRUE(native_continued);
}

TEST_F(CallTest, ErrorInAGetHookResumesAtTheHandlerOfTheReadingFrame) {
  ImageAsm f;
  f.op(VK_OP_REGS, 3);
  raiser_fn(f, "hook");
  f.op(VK_OP_EOF);
  run(f, globals_);
  vk_obj obj = vk_dict_new(vm);
  obj = obj.with_lo(VK_DICT_OBJECT);
  vk_set(vm, obj, vk_str_lit("__get__"), get_global("hook"));
  set_global("obj", obj);

  ImageAsm a;
  a.op(VK_OP_REGS, 8).setjmp("handler");
  gget(a, 1, "obj");
  a.string(2, "key").op(VK_OP_GET, 3, 1, 2);
  a.string(0, "continued").op(VK_OP_RETURN, 0);
  a.label("handler").string(0, "handled").op(VK_OP_RETURN, 0);
  EXPECT_EQ(bytes(run(a, globals_)), "handled");
  EXPECT_EQ(text(vm->exc), "boom");
}

TEST_F(CallTest, RaiseOfNoneKeepsThePreviousError) {
  ImageAsm a;
  a.op(VK_OP_REGS, 4).setjmp("handler").string(1, "first").op(VK_OP_RAISE, 1);
  a.label("handler").setjmp("second").op(VK_OP_NONE, 1).op(VK_OP_RAISE, 1);
  a.label("second").op(VK_OP_RETURN, 1);
  EXPECT_EQ(run(a).tag(), VK_NONE);
  EXPECT_EQ(text(vm->exc), "first");
}

}  // namespace
