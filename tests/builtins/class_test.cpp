// Classes as dictionaries: the meta lookup and its binding, `object`, the
// class builtins and the hooks that item reads, stores and calls consult.
// Hooks and methods are small hand-assembled bytecode functions.
#include <functional>
#include <initializer_list>
#include <string>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/image_asm.h"
#include "support/vm_fixture.h"

namespace {

constexpr const char* kTypeError = "TypeError: unexpected type";
const std::string kDepth =
    "RuntimeError: maximum lookup depth exceeded (a meta chain longer than " +
    std::to_string(VK_LOOKUP_DEPTH) + " tables)";

vk_obj key(const char* k) { return vk_str_lit(k); }

class ClassTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    object_ = vk_object(vm);
    vk_set(vm, object_, key("__call__"), vk_fnc_native(vm, vk_object_call));
    vk_set(vm, object_, key("__new__"), vk_fnc_native(vm, vk_object_new));
    vk_set(vm, vm->builtins, key("object"), object_);
  }

  vk_obj dict() { return keep(vk_dict_new(vm)); }
  // A class: a plain dictionary whose meta is parent (object by default).
  vk_obj klass(vk_obj parent = vk_none) {
    vk_obj k = dict();
    call(vk_setmeta, {k, parent.tag() == VK_DICT ? parent : object_});
    return k;
  }
  vk_obj instance(vk_obj k) { return keep(vk_call(vm, k, list({}))); }
  vk_obj raw(vk_obj d) { return call(vk_getraw, {d}); }

  // A bytecode function whose body the caller assembles.
  vk_obj function(const std::function<void(ImageAsm&)>& body) {
    ImageAsm a;
    a.op(VK_OP_REGS, 2).def(1, "end");
    body(a);
    a.label("end").op(VK_OP_RETURN, 1);
    return keep(run_image(vm, a.bytes()));
  }
  // Returns its first two arguments as a list.
  vk_obj pair_fn() {
    return function([](ImageAsm& a) {
      a.op(VK_OP_REGS, 5).op(VK_OP_NONE, 1).op(VK_OP_GET, 2, 0, 1).op(VK_OP_GET, 3, 0, 1);
      a.op(VK_OP_LIST, 4, 2, 2).op(VK_OP_RETURN, 4);
    });
  }
  // Returns how many arguments it received.
  vk_obj count_fn() {
    return function([](ImageAsm& a) { a.op(VK_OP_REGS, 2).op(VK_OP_LEN, 1, 0).op(VK_OP_RETURN, 1); });
  }
  // Ignores its arguments.
  vk_obj nothing_fn() {
    return function([](ImageAsm& a) { a.op(VK_OP_REGS, 1).op(VK_OP_EOF); });
  }

  // A plain dictionary heading a chain of `metas` further plain tables; the
  // last one holds "deep" with the number of tables.
  vk_obj chain(int metas) {
    vk_obj head = dict();
    vk_obj at = head;
    for (int i = 0; i < metas; i++) {
      vk_obj next = dict();
      call(vk_setmeta, {at, next});
      at = next;
    }
    vk_set(vm, at, key("deep"), vk_num(metas + 1));
    return head;
  }

  vk_obj object_;
};

TEST_F(ClassTest, MetaBuiltins) {
  vk_obj d = dict();
  EXPECT_EQ(call(vk_getmeta, {d}).tag(), VK_NONE);
  vk_obj m = dict();
  EXPECT_EQ(call(vk_setmeta, {d, m}).tag(), VK_NONE);
  vk_obj got = call(vk_getmeta, {d});
  EXPECT_EQ(got.dict(), m.dict());
  EXPECT_EQ(got.kind(), VK_DICT_PLAIN);
  // The kind the meta had when it was set is what getmeta gives back.
  call(vk_setmeta, {d, call(vk_object_call, {m})});
  EXPECT_EQ(call(vk_getmeta, {d}).kind(), VK_DICT_OBJECT);
  // All views of a table share its meta.
  EXPECT_EQ(call(vk_getmeta, {raw(d)}).dict(), m.dict());
  vk_obj r = raw(d);
  EXPECT_EQ(r.dict(), d.dict());
  EXPECT_EQ(r.kind(), VK_DICT_RAW);

  EXPECT_RAISES(call(vk_setmeta, {vk_num(1), m}), kTypeError);
  EXPECT_RAISES(call(vk_setmeta, {d, list({})}), kTypeError);
  EXPECT_RAISES(call(vk_getmeta, {str("d")}), kTypeError);
  EXPECT_RAISES(call(vk_getraw, {vk_none}), kTypeError);
  EXPECT_RAISES(call(vk_object_call, {vk_num(1)}), kTypeError);
  EXPECT_RAISES(call(vk_object_new, {vk_num(1)}), kTypeError);
}

TEST_F(ClassTest, LookupBindsFunctionsFoundBelowAnObject) {
  vk_obj k = klass();
  vk_obj f = vk_fnc_native(vm, vk_print);
  vk_set(vm, k, key("m"), f);
  vk_set(vm, k, key("v"), vk_num(4));
  vk_obj x = instance(k);
  ASSERT_EQ(x.kind(), VK_DICT_OBJECT);

  vk_obj out;
  ASSERT_EQ(vk_lookup(vm, x, key("m"), &out), 1);
  EXPECT_EQ(out.flags(), VK_FNC_BOUND);
  EXPECT_EQ(out.fnc()->native, f.fnc()->native);
  EXPECT_EQ(out.fnc()->self.dict(), x.dict());
  EXPECT_NE(out.fnc(), f.fnc());
  // The class's function is never changed by binding.
  EXPECT_EQ(f.flags(), 0);
  EXPECT_EQ(f.fnc()->self.tag(), VK_NONE);
  // Binding makes a new value on every read.
  vk_obj again;
  vk_lookup(vm, x, key("m"), &again);
  EXPECT_NE(again.fnc(), out.fnc());

  ASSERT_EQ(vk_lookup(vm, x, key("v"), &out), 1);
  EXPECT_EQ(out.num(), 4);
  // Through the plain class itself, and from an object's own table: unbound.
  ASSERT_EQ(vk_lookup(vm, k, key("m"), &out), 1);
  EXPECT_EQ(out.fnc(), f.fnc());
  vk_set(vm, raw(x), key("own"), f);
  ASSERT_EQ(vk_lookup(vm, x, key("own"), &out), 1);
  EXPECT_EQ(out.fnc(), f.fnc());
  // A raw view stops at its own table; a missing key is not found.
  EXPECT_EQ(vk_lookup(vm, raw(x), key("m"), &out), 0);
  EXPECT_EQ(vk_lookup(vm, x, key("missing"), &out), 0);
}

TEST_F(ClassTest, LookupBindsToTheOutermostObjectLevel) {
  vk_obj k = dict();
  vk_obj f = vk_fnc_native(vm, vk_print);
  vk_set(vm, k, key("m"), f);
  // x (object) -> y (recorded as object) -> k.
  vk_obj y = call(vk_object_call, {dict()});
  call(vk_setmeta, {y, k});
  vk_obj x = keep(vk_object(vm));
  call(vk_setmeta, {x, y});
  vk_obj out;
  ASSERT_EQ(vk_lookup(vm, x, key("m"), &out), 1);
  EXPECT_EQ(out.fnc()->self.dict(), x.dict());
  ASSERT_EQ(vk_lookup(vm, y, key("m"), &out), 1);
  EXPECT_EQ(out.fnc()->self.dict(), y.dict());
  // A plain head over an object level gets the object level as self.
  vk_obj p = dict();
  call(vk_setmeta, {p, y});
  ASSERT_EQ(vk_lookup(vm, p, key("m"), &out), 1);
  EXPECT_EQ(out.fnc()->self.dict(), y.dict());
}

TEST_F(ClassTest, LookupFollowsChainsUpToTheDepth) {
  vk_obj out;
  // As many tables as the depth: the last one is searched, and a key in none
  // of them is simply absent.
  vk_obj longest = chain(VK_LOOKUP_DEPTH - 1);
  ASSERT_EQ(vk_lookup(vm, longest, key("deep"), &out), 1);
  EXPECT_EQ(out.num(), VK_LOOKUP_DEPTH);
  EXPECT_EQ(vk_lookup(vm, longest, key("nope"), &out), 0);
  EXPECT_RAISES(vk_get(vm, longest, key("nope")), "KeyError: 'nope'");
  // One table more: what lies past the depth is never reached.
  vk_obj longer = chain(VK_LOOKUP_DEPTH);
  EXPECT_RAISES(vk_lookup(vm, longer, key("deep"), &out), kDepth);
  EXPECT_RAISES(vk_get(vm, longer, key("nope")), kDepth);
  // A table that is its own meta ends in the depth error, not a hang.
  vk_obj loop = dict();
  call(vk_setmeta, {loop, loop});
  vk_set(vm, loop, key("here"), vk_num(1));
  ASSERT_EQ(vk_lookup(vm, loop, key("here"), &out), 1);
  EXPECT_RAISES(vk_get(vm, loop, key("missing")), kDepth);
}

TEST_F(ClassTest, ObjectHookProbesCountAgainstTheDepth) {
  // instance + classes + object: the "__get__"/"__set__" probe of every read
  // and store, and the "__init__" probe of a class call, go down the whole
  // chain, so one table past the depth makes all of them fail.
  for (int classes : {VK_LOOKUP_DEPTH - 2, VK_LOOKUP_DEPTH - 1}) {
    vk_obj k = klass();
    for (int i = 1; i < classes; i++) k = klass(k);
    vk_obj x = keep(vk_object(vm));
    call(vk_setmeta, {x, k});
    vk_set(vm, raw(x), key("a"), vk_num(1));
    if (classes == VK_LOOKUP_DEPTH - 2) {
      EXPECT_EQ(keep(vk_call(vm, k, list({}))).kind(), VK_DICT_OBJECT);
      EXPECT_EQ(vk_get(vm, x, key("a")).num(), 1);
      vk_set(vm, x, key("b"), vk_num(2));
      EXPECT_EQ(vk_get(vm, x, key("b")).num(), 2);
    } else {
      EXPECT_RAISES(vk_call(vm, k, list({})), kDepth);
      EXPECT_RAISES(vk_get(vm, x, key("a")), kDepth);
      EXPECT_RAISES(vk_set(vm, x, key("b"), vk_num(2)), kDepth);
    }
  }
}

TEST_F(ClassTest, ObjectCallMakesObjectsAndViews) {
  vk_obj fresh = vk_call(vm, object_, list({}));
  ASSERT_EQ(fresh.tag(), VK_DICT);
  EXPECT_EQ(fresh.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(fresh.dict()->len, 0);
  EXPECT_EQ(fresh.dict()->meta.tag(), VK_NONE);

  vk_obj t = dict();
  vk_obj f = vk_fnc_native(vm, vk_print);
  vk_set(vm, t, key("m"), f);
  vk_obj view = vk_call(vm, object_, list({t}));
  EXPECT_EQ(view.dict(), t.dict());
  EXPECT_EQ(view.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(t.kind(), VK_DICT_PLAIN);
  EXPECT_EQ(vk_get(vm, view, key("m")).fnc(), f.fnc());  // own table: unbound
  vk_set(vm, view, key("n"), vk_num(3));
  EXPECT_EQ(vk_get(vm, t, key("n")).num(), 3);
}

TEST_F(ClassTest, CallingAClassMakesAnInstance) {
  vk_obj k = klass();
  vk_obj x = keep(vk_call(vm, k, list({vk_num(1), vk_num(2)})));  // no __init__: extras ignored
  ASSERT_EQ(x.tag(), VK_DICT);
  EXPECT_EQ(x.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(x.dict()->meta.dict(), k.dict());
  EXPECT_EQ(x.dict()->len, 0);
  // Calling an instance with no "__call__" but object's gives it back.
  vk_obj same = vk_call(vm, x, list({}));
  EXPECT_EQ(same.dict(), x.dict());
  EXPECT_EQ(same.kind(), VK_DICT_OBJECT);
}

TEST_F(ClassTest, InitReceivesTheInstanceAndTheArguments) {
  vk_obj k = klass();
  vk_set(vm, k, key("__init__"), pair_fn());  // result dropped: the instance is returned
  vk_obj init_sets = function([](ImageAsm& a) {
    a.op(VK_OP_REGS, 5).op(VK_OP_NONE, 1).op(VK_OP_GET, 2, 0, 1).op(VK_OP_GET, 3, 0, 1);
    a.string(4, "v").op(VK_OP_SET, 2, 4, 3).op(VK_OP_EOF);
  });
  vk_obj x = keep(vk_call(vm, k, list({vk_num(1), vk_num(2)})));
  EXPECT_EQ(x.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(x.dict()->len, 0);

  vk_obj child = klass(k);
  vk_set(vm, child, key("__init__"), init_sets);
  vk_obj y = keep(vk_call(vm, child, list({vk_num(7)})));
  EXPECT_EQ(_vk_dict_get(vm, y.dict(), key("v")).num(), 7);
  EXPECT_EQ(y.dict()->meta.dict(), child.dict());
}

// An "__init__" that drops every other reference to the instance, then
// makes the collector run full cycles before using it.
vk_obj collecting_init(vk_vm* vm) {
  vk_obj self = vk_next_param(vm);
  for (int i = 0; i < 3; i++) vk_gc_full(vm);
  vk_set(vm, self, key("ok"), vk_num(1));
  return vk_none;
}

TEST_F(ClassTest, InstanceSurvivesCollectionsDuringInit) {
  vk_obj k = klass();
  vk_set(vm, k, key("__init__"), vk_fnc_native(vm, collecting_init));
  vk_obj x = vk_call(vm, k, keep(list({})));
  ASSERT_EQ(x.tag(), VK_DICT);
  EXPECT_EQ(_vk_dict_get(vm, x.dict(), key("ok")).num(), 1);
}

TEST_F(ClassTest, GetHookInterceptsEveryRead) {
  vk_obj k = klass();
  vk_set(vm, k, key("__get__"), pair_fn());
  vk_set(vm, k, key("m"), vk_fnc_native(vm, vk_print));
  vk_obj x = instance(k);
  vk_set(vm, raw(x), key("own"), vk_num(1));
  for (const char* name : {"zz", "m", "own"}) {
    vk_obj got = vk_get(vm, x, key(name));
    ASSERT_EQ(got.tag(), VK_LIST) << name;
    EXPECT_EQ(got.list()->items[0].dict(), x.dict());
    EXPECT_EQ(bytes(got.list()->items[1]), name);
  }
  // Real entries stay readable through the raw view.
  EXPECT_EQ(vk_get(vm, raw(x), key("own")).num(), 1);
  // A hook in the object's own table arrives unbound: it gets only the key.
  vk_obj view = call(vk_object_call, {dict()});
  vk_set(vm, raw(view), key("__get__"), count_fn());
  EXPECT_EQ(vk_get(vm, view, key("q")).num(), 1);
}

TEST_F(ClassTest, SetHookThatIgnoresItsArgumentsMakesInstancesImmutable) {
  vk_obj k = klass();
  vk_set(vm, k, key("__set__"), nothing_fn());
  vk_obj x = instance(k);
  vk_set(vm, x, key("k"), vk_num(1));
  EXPECT_EQ(x.dict()->len, 0);
  vk_set(vm, raw(x), key("k"), vk_num(2));
  EXPECT_EQ(vk_get(vm, x, key("k")).num(), 2);
  // merge stores into the table directly, past the hook.
  vk_obj src = dict();
  vk_set(vm, src, key("j"), vk_num(3));
  call(vk_merge, {x, src});
  EXPECT_EQ(vk_get(vm, x, key("j")).num(), 3);
}

TEST_F(ClassTest, CallAndNewHooks) {
  vk_obj k = klass();
  vk_set(vm, k, key("__call__"), count_fn());
  vk_obj x = instance(k);
  EXPECT_EQ(vk_call(vm, x, list({vk_num(1), vk_num(2)})).num(), 3);  // bound: self first
  // A class's own "__new__" receives the class first.
  vk_obj maker = klass();
  vk_set(vm, maker, key("__new__"), pair_fn());
  vk_obj got = vk_call(vm, maker, list({vk_num(5)}));
  ASSERT_EQ(got.tag(), VK_LIST);
  EXPECT_EQ(got.list()->items[0].dict(), maker.dict());
  EXPECT_EQ(got.list()->items[1].num(), 5);
}

TEST_F(ClassTest, MethodsThroughInstancesAndClasses) {
  vk_obj k = klass();
  vk_set(vm, k, key("m"), pair_fn());
  vk_set(vm, k, key("shadowed"), vk_num(1));
  vk_obj x = instance(k);
  vk_obj bound = vk_call(vm, vk_get(vm, x, key("m")), list({vk_num(3)}));
  EXPECT_EQ(bound.list()->items[0].dict(), x.dict());
  EXPECT_EQ(bound.list()->items[1].num(), 3);
  vk_obj plain = vk_get(vm, k, key("m"));
  EXPECT_EQ(plain.flags(), VK_FNC_BYTECODE);
  vk_obj explicit_self = vk_call(vm, plain, list({x, vk_num(4)}));
  EXPECT_EQ(explicit_self.list()->items[0].dict(), x.dict());

  // Own entries shadow the class; the raw view sees only own entries.
  vk_obj y = instance(k);
  vk_set(vm, x, key("shadowed"), vk_num(2));
  EXPECT_EQ(vk_get(vm, x, key("shadowed")).num(), 2);
  EXPECT_EQ(vk_get(vm, y, key("shadowed")).num(), 1);
  EXPECT_RAISES(vk_get(vm, raw(y), key("shadowed")), "KeyError: 'shadowed'");
}

TEST_F(ClassTest, CopyOfAnInstanceIsAPlainDictionaryWithTheSameMeta) {
  vk_obj k = klass();
  vk_set(vm, k, key("m"), pair_fn());
  vk_obj x = instance(k);
  vk_set(vm, x, key("a"), vk_num(1));
  vk_obj c = keep(call(vk_copy, {x}));
  EXPECT_EQ(c.kind(), VK_DICT_PLAIN);
  EXPECT_EQ(c.dict()->meta.dict(), k.dict());
  EXPECT_EQ(vk_get(vm, c, key("a")).num(), 1);
  EXPECT_EQ(vk_get(vm, c, key("m")).flags(), VK_FNC_BYTECODE);  // unbound
}

TEST_F(ClassTest, ModuleBuildsAClassAndAnInstance) {
  // K = {}; setmeta(K, object); def __init__(self, v): self["v"] = v
  // K["__init__"] = __init__; x = K(7); return [x["v"], x]
  ImageAsm a;
  a.op(VK_OP_REGS, 9);
  a.op(VK_OP_DICT, 2, 0, 0);
  a.string(1, "setmeta").op(VK_OP_GGET, 1, 1);
  a.string(3, "object").op(VK_OP_GGET, 3, 3);
  a.op(VK_OP_PARAMS, 4, 2, 2).op(VK_OP_CALL, 5, 1, 4);
  a.def(6, "init_end");
  a.op(VK_OP_REGS, 5).op(VK_OP_NONE, 1).op(VK_OP_GET, 2, 0, 1).op(VK_OP_GET, 3, 0, 1);
  a.string(4, "v").op(VK_OP_SET, 2, 4, 3).op(VK_OP_EOF);
  a.label("init_end");
  a.string(7, "__init__").op(VK_OP_SET, 2, 7, 6);
  a.number(3, 7).op(VK_OP_PARAMS, 4, 3, 1).op(VK_OP_CALL, 8, 2, 4);
  a.string(7, "v").op(VK_OP_GET, 7, 8, 7);
  a.op(VK_OP_LIST, 6, 7, 2).op(VK_OP_RETURN, 6);

  vk_obj globals = dict();
  vk_set(vm, globals, key("setmeta"), vk_fnc_native(vm, vk_setmeta));
  vk_set(vm, globals, key("object"), object_);
  vk_obj result = run_image(vm, a.bytes(), globals);
  ASSERT_EQ(result.tag(), VK_LIST);
  ASSERT_EQ(result.list()->len, 2);
  EXPECT_EQ(result.list()->items[0].num(), 7);
  vk_obj x = result.list()->items[1];
  ASSERT_EQ(x.tag(), VK_DICT);
  EXPECT_EQ(x.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(x.dict()->meta.tag(), VK_DICT);
  EXPECT_EQ(x.dict()->meta.kind(), VK_DICT_PLAIN);
}

}  // namespace
