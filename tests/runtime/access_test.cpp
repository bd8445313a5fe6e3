// Item reads and stores on every container and key, slices, the None and
// "*" keys, the meta chain and the __get__/__set__ hooks, membership,
// deletion, iteration and length.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/vm_fixture.h"

namespace {

// Builders for the containers under test. Each new list or dictionary goes through keep before it
// is handed back, because the tests hold on to these values while later calls allocate more.
class AccessTest : public VmTest {
 protected:
  vk_obj nums(std::initializer_list<double> items) {
    std::vector<vk_obj> values;
    for (double d : items) values.push_back(vk_num(d));
    return keep(vk_list_from(vm, static_cast<int32_t>(values.size()), values.data()));
  }
  vk_obj dict() { return keep(vk_dict_new(vm)); }
  // An object (kind 2) whose meta is klass.
  vk_obj instance(vk_obj klass) {
    vk_obj obj = dict();
    // The kind is part of the value, not of the table it points at. Changing it makes another view
    // of the same dictionary, which is how later tests get plain, object and raw views that share
    // one set of entries and one meta.
    obj = obj.with_lo(VK_DICT_OBJECT);
    obj.dict()->meta = klass;
    return obj;
  }
};

// A hook that answers with the list of the arguments it received.
vk_obj echo_args(vk_vm* vm) {
  vk_obj got = vk_list_new(vm);
  // The loop walks what the callee really received, so for a bound call the object comes first and
  // the length of the answer tells bound from unbound.
  VK_LOOP(vm, i, v) { _vk_list_push(vm, got.list(), v); }
  return got;
}

// The arguments of the last call of record_args, kept reachable by the test.
vk_obj recorded;
// Appends to recorded without clearing it, so a test must put a fresh list there first. In return,
// the length of the list shows whether a later store reached the hook a second time.
vk_obj record_args(vk_vm* vm) {
  VK_LOOP(vm, i, v) { _vk_list_push(vm, recorded.list(), v); }
  return vk_num(99);
}

// vk_raise_msg does not come back, which is why no value is returned after it.
vk_obj raise_boom(vk_vm* vm) { vk_raise_msg(vm, "boom"); }

TEST_F(AccessTest, ListNumberIndexCountsFromTheEndOnRead) {
  vk_obj l = nums({10, 20, 30});
  struct Case {
    double index;
    double item;
  };
  // Fractions are cut toward zero before the sign is looked at: 1.9 reads item 1, and -0.5 becomes
  // 0 and reads 10, not the last item. A true negative has the length added, so -1 gives 3 - 1 = 2
  // and reads 30. NaN reads as 0.
  for (Case c : {Case{0, 10}, Case{2, 30}, Case{-1, 30}, Case{-3, 10}, Case{1.9, 20},
                 Case{-0.5, 10}, Case{NAN, 10}}) {
    EXPECT_EQ(vk_get(vm, l, vk_num(c.index)).num(), c.item) << c.index;
  }
  // 3 is one past the end, and -4 is still -1 after adding the length. The huge and infinite
  // values fit no integer index and must raise, not wrap round to a valid one.
  for (double bad : {3.0, -4.0, 1e300, -1e300, double{INFINITY}}) {
    EXPECT_RAISES(vk_get(vm, l, vk_num(bad)), "IndexError: list index out of range") << bad;
  }
}

TEST_F(AccessTest, ListStoreNeverCountsFromTheEnd) {
  vk_obj l = nums({10, 20, 30});
  vk_set(vm, l, vk_num(1), vk_num(21));
  // A store cuts fractions as a read does, so 2.7 replaces item 2.
  vk_set(vm, l, vk_num(2.7), vk_num(31));
  EXPECT_EQ(numbers_of(l), (std::vector<double>{10, 21, 31}));
  // -1 reads the last item but is refused here, so read and store must not share one index rule.
  for (double bad : {-1.0, 3.0, 1e300}) {
    EXPECT_RAISES(vk_set(vm, l, vk_num(bad), vk_num(0)), "IndexError: list assignment index out of range") << bad;
  }
  // Under None a store appends, while a read under None takes the first item away.
  vk_set(vm, l, vk_none, vk_num(40));
  EXPECT_EQ(numbers_of(l), (std::vector<double>{10, 21, 31, 40}));
  for (const auto& [key, type] : {std::pair{s("x"), "str"}, {dict(), "dict"}, {nums({0}), "list"}}) {
    EXPECT_RAISES(vk_set(vm, l, key, vk_num(0)),
                  std::string("TypeError: list indices must be integers or slices, not ") + type);
  }
  // The refused stores left the list alone: three items at first plus the one appended.
  EXPECT_EQ(l.list()->len, 4);
}

TEST_F(AccessTest, StoresIntoNonContainersAreRefused) {
  // Strings are refused along with the values that have no items, since their bytes cannot be
  // replaced. A number is named "int" in the messages.
  for (const auto& [self, type] : {std::pair{vk_none, "NoneType"}, {vk_num(1), "int"}, {s("abc"), "str"},
                                   {keep(vk_fnc_native(vm, echo_args)), "function"}}) {
    EXPECT_RAISES(vk_set(vm, self, vk_num(0), vk_num(0)),
                  std::string("TypeError: '") + type + "' object does not support item assignment");
  }
}

TEST_F(AccessTest, NoneKeyTakesTheFirstItem) {
  vk_obj l = nums({1, 2});
  // The read also removes the item: {1, 2} gives 1 and leaves {2}. Together with appending under
  // None, this lets a list serve as a queue.
  EXPECT_EQ(vk_get(vm, l, vk_none).num(), 1);
  EXPECT_EQ(numbers_of(l), (std::vector<double>{2}));
  EXPECT_EQ(vk_get(vm, l, vk_none).num(), 2);
  // Once the list is drained, a read raises; it does not answer None, which could be mistaken for
  // an item.
  EXPECT_RAISES(vk_get(vm, l, vk_none), "IndexError: list index out of range");
}

TEST_F(AccessTest, StarKeyMovesItemsOutAndSpreadsThemIn) {
  vk_obj l = nums({1, 2, 3});
  vk_obj rest = keep(vk_get(vm, l, s("*")));
  ASSERT_EQ(rest.tag(), VK_LIST);
  // The result must be a separate list, because the source is emptied by the same read.
  EXPECT_NE(rest.list(), l.list());
  EXPECT_EQ(numbers_of(rest), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(l.list()->len, 0);

  vk_obj target = nums({0});
  vk_set(vm, target, s("*"), rest);
  EXPECT_EQ(numbers_of(target), (std::vector<double>{0, 1, 2, 3}));
  // Here source and target are one list. The number of items to copy has to be settled before the
  // list grows, or the copy would chase its own end; 4 items become exactly 8.
  vk_set(vm, target, s("*"), target);
  EXPECT_EQ(numbers_of(target), (std::vector<double>{0, 1, 2, 3, 0, 1, 2, 3}));
  // A value that cannot be spread gets the ordinary message for a bad key, so the type it names is
  // that of "*", str, and not that of the number.
  EXPECT_RAISES(vk_set(vm, target, s("*"), vk_num(5)),
                "TypeError: list indices must be integers or slices, not str");
  EXPECT_EQ(target.list()->len, 8);
}

// A call f(x, *xs) fills the argument list with x and then stores xs under
// "*" into that very list: x must still be there afterwards.
TEST_F(AccessTest, StarStoreKeepsTheArgumentsAlreadyInTheArgumentList) {
  vk_obj spread = nums({2, 3});
  vk_obj args = vk_params_of(vm, 1, vk_num(1));
  vk_set(vm, args, s("*"), spread);
  // Checked through vm->params and not args, because that is the list a callee would read: 1 must
  // still stand before the spread 2 and 3.
  EXPECT_EQ(numbers_of(vm->params), (std::vector<double>{1, 2, 3}));
}

TEST_F(AccessTest, MethodNamesGiveFreshBoundMethods) {
  struct Row {
    const char* name;
    vk_native routine;
  };
  vk_obj l = nums({1});
  for (Row r : {Row{"append", vk_append}, Row{"pop", vk_pop}, Row{"index", vk_index},
                Row{"sort", vk_sort}, Row{"extend", vk_extend}}) {
    vk_obj m = vk_get(vm, l, s(r.name));
    ASSERT_EQ(m.tag(), VK_FNC) << r.name;
    EXPECT_EQ(m.fnc()->native, r.routine) << r.name;
    EXPECT_EQ(m.flags(), VK_FNC_BOUND) << r.name;
    EXPECT_EQ(m.fnc()->self.list(), l.list()) << r.name;
  }
  vk_obj text = s("a,b");
  // Both tables have a method called index, with a different routine behind it, so comparing the
  // routines shows that the lookup went by the type of the receiver.
  for (Row r : {Row{"join", vk_str_join}, Row{"split", vk_str_split}, Row{"index", vk_str_index},
                Row{"strip", vk_str_strip}, Row{"replace", vk_str_replace}}) {
    vk_obj m = vk_get(vm, text, s(r.name));
    ASSERT_EQ(m.tag(), VK_FNC) << r.name;
    EXPECT_EQ(m.fnc()->native, r.routine) << r.name;
    EXPECT_EQ(bytes(m.fnc()->self), "a,b") << r.name;
  }

  vk_obj first = keep(vk_get(vm, l, s("append")));
  vk_obj second = keep(vk_get(vm, l, s("append")));
  // Two reads of one method on one list give functions that compare as different, though both act
  // on the same list: the calls below push 2 and then 3 onto it.
  EXPECT_NE(vk_cmp(vm, first, second), 0);
  vk_call(vm, first, vk_params_of(vm, 1, vk_num(2)));
  vk_call(vm, second, vk_params_of(vm, 1, vk_num(3)));
  EXPECT_EQ(numbers_of(l), (std::vector<double>{1, 2, 3}));

  // Near misses of a method name: a longer name, an empty one, a method of strings, another case.
  // None may match, and the key is then reported as a bad index.
  for (const char* other : {"push", "appendx", "", "join", "APPEND"}) {
    EXPECT_RAISES(vk_get(vm, l, s(other)), "TypeError: list indices must be integers or slices, not str") << other;
  }
  // "append" and "*" mean something to lists but not to strings, and "spli" is a mere prefix of
  // split.
  for (const char* other : {"append", "*", "spli"}) {
    EXPECT_RAISES(vk_get(vm, text, s(other)), "TypeError: string indices must be integers, not 'str'") << other;
  }
}

TEST_F(AccessTest, StringIndexGivesOneCharacterStringsOrATypeError) {
  // The length is passed explicitly so that the zero byte counts as content; without it the text
  // would end after "ab".
  vk_obj t = s(std::string("ab\0\xff", 4));
  struct Case {
    double index;
    std::string chr;
  };
  for (const Case& c : {Case{0, "a"}, Case{1, "b"}, Case{2, std::string(1, '\0')},
                        Case{-1, "\xff"}, Case{-4, "a"}}) {
    vk_obj ch = vk_get(vm, t, vk_num(c.index));
    EXPECT_EQ(bytes(ch), c.chr) << c.index;
    EXPECT_EQ(ch.block(), nullptr) << "one-character strings are not allocated";
  }
  // 4 is one past the end, and -5 is still -1 after adding the length 4.
  for (double bad : {4.0, -5.0, 1e300}) {
    EXPECT_RAISES(vk_get(vm, t, vk_num(bad)), "IndexError: string index out of range") << bad;
  }
  // None takes the first item of a list, but a string cannot give anything up, so here it is a
  // type error.
  for (const auto& [key, type] : {std::pair{vk_none, "NoneType"}, {dict(), "dict"}}) {
    EXPECT_RAISES(vk_get(vm, t, key), std::string("TypeError: string indices must be integers, not '") + type + "'");
  }
}

TEST_F(AccessTest, SlicesOfListsAndStrings) {
  vk_obj l = nums({0, 1, 2, 3, 4});
  vk_obj t = s("hello");
  struct Case {
    vk_obj a, b;
    std::vector<double> items;
    std::string text;
  };
  // The list and the string both have length 5, so one pair of ends serves both. -3 becomes 2;
  // -100 becomes -95 and is clamped to 0, as 100 is to 5; 1.9 and 3.9 are cut to 1 and 3. A start
  // at or past the end gives an empty part, not an error.
  const Case cases[] = {
      {vk_none, vk_none, {0, 1, 2, 3, 4}, "hello"},
      {vk_num(1), vk_num(3), {1, 2}, "el"},
      {vk_num(-3), vk_none, {2, 3, 4}, "llo"},
      {vk_num(-100), vk_num(100), {0, 1, 2, 3, 4}, "hello"},
      {vk_num(4), vk_num(2), {}, ""},
      {vk_none, vk_num(-1), {0, 1, 2, 3}, "hell"},
      // An end still negative after counting from the end is empty, not
      // counted a second time.
      {vk_num(0), vk_num(-7), {}, ""},
      {vk_num(7), vk_none, {}, ""},
      {vk_num(1.9), vk_num(3.9), {1, 2}, "el"},
  };
  for (const Case& c : cases) {
    // A slice key is a list of two items, start and end, with None for an open end.
    vk_obj key = list({c.a, c.b});
    vk_obj part = vk_get(vm, l, key);
    ASSERT_EQ(part.tag(), VK_LIST);
    EXPECT_NE(part.list(), l.list());
    EXPECT_EQ(numbers_of(part), c.items) << text(c.a) << ":" << text(c.b);
    vk_obj sub = vk_get(vm, t, key);
    EXPECT_EQ(bytes(sub), c.text) << text(c.a) << ":" << text(c.b);
    EXPECT_EQ(sub.block(), t.block()) << "a slice shares the string's storage";
  }
  // Slicing copies: unlike a read under "*", it takes nothing out of the list.
  EXPECT_EQ(l.list()->len, 5);

  // Text is not converted to a number, and either end is checked, the start in the first line and
  // the end in the second.
  for (vk_obj bad : {s("1"), dict()}) {
    EXPECT_RAISES(vk_get(vm, l, list({bad, vk_none})), "TypeError: slice indices must be integers or None");
    EXPECT_RAISES(vk_get(vm, t, list({vk_num(0), bad})),
                  "TypeError: slice indices must be integers or None");
  }
  // A key with one item is refused, so code that builds a slice must always supply both ends.
  EXPECT_RAISES(vk_get(vm, l, list({vk_num(0)})), "IndexError: list index out of range");
}

TEST_F(AccessTest, UnsizedValuesHaveNoItems) {
  vk_obj f = keep(vk_fnc_native(vm, echo_args));
  // The first name is a std::string so that the whole list has that type and the messages below
  // can be joined with +.
  for (const auto& [self, type] : {std::pair{vk_none, std::string("NoneType")}, {vk_num(3), "int"}, {f, "function"}}) {
    // A slice needs the length before anything else, so it complains of len(), while a number or
    // string key gets the subscript message.
    EXPECT_RAISES(vk_get(vm, self, list({vk_none, vk_none})),
                  "TypeError: object of type '" + type + "' has no len()");
    EXPECT_RAISES(vk_get(vm, self, vk_num(0)), "TypeError: '" + type + "' object is not subscriptable");
    EXPECT_RAISES(vk_get(vm, self, s("x")), "TypeError: '" + type + "' object is not subscriptable");
  }
}

TEST_F(AccessTest, DictionaryReadsByKind) {
  vk_obj klass = dict();
  vk_obj method = keep(vk_fnc_native(vm, echo_args));
  vk_set(vm, klass, s("m"), method);
  vk_set(vm, klass, s("n"), vk_num(7));
  vk_obj plain = dict();
  plain.dict()->meta = klass;
  vk_set(vm, plain, s("own"), vk_num(1));
  vk_set(vm, plain, vk_num(3), s("three"));
  vk_obj obj = plain;
  obj = obj.with_lo(VK_DICT_OBJECT);
  vk_obj raw = plain;
  raw = raw.with_lo(VK_DICT_RAW);

  // For keys in the own table the kind makes no difference, and a miss shows the key as it would
  // be written in source, with quotes for a string.
  for (vk_obj view : {plain, obj, raw}) {
    EXPECT_EQ(vk_get(vm, view, s("own")).num(), 1);
    EXPECT_EQ(bytes(vk_get(vm, view, vk_num(3))), "three");
    EXPECT_RAISES(vk_get(vm, view, s("nope")), "KeyError: 'nope'");
    EXPECT_RAISES(vk_get(vm, view, vk_num(4)), "KeyError: 4");
  }
  EXPECT_EQ(vk_get(vm, plain, s("n")).num(), 7);
  EXPECT_EQ(vk_get(vm, obj, s("n")).num(), 7);
  // A raw view does not follow the meta, so a key that the other two views inherit is missing
  // here.
  EXPECT_RAISES(vk_get(vm, raw, s("n")), "KeyError: 'n'");

  // A plain view inherits the function unchanged. An object view wraps it in a new bound function
  // whose self is the object, leaving the one stored in the class untouched.
  vk_obj unbound = vk_get(vm, plain, s("m"));
  EXPECT_EQ(unbound.fnc(), method.fnc());
  vk_obj bound = vk_get(vm, obj, s("m"));
  EXPECT_NE(bound.fnc(), method.fnc());
  EXPECT_TRUE(bound.flags() & VK_FNC_BOUND);
  EXPECT_EQ(bound.fnc()->self.dict(), obj.dict());
}

TEST_F(AccessTest, TryGetLooksOnlyInTheOwnTable) {
  vk_obj klass = dict();
  vk_set(vm, klass, s("k"), vk_num(5));
  vk_obj obj = instance(klass);
  vk_set(vm, obj, s("own"), vk_num(6));

  vk_obj out = vk_num(-1);
  EXPECT_EQ(vk_try_get(vm, &out, obj, s("k")), 0);
  EXPECT_EQ(out.num(), -1) << "a miss leaves out alone";
  EXPECT_EQ(vk_get(vm, obj, s("k")).num(), 5);
  EXPECT_EQ(vk_try_get(vm, &out, obj, s("own")), 1);
  EXPECT_EQ(out.num(), 6);

  vk_obj empty = nums({});
  out = vk_num(-1);
  // Both reads would do something else through vk_get: None would raise on the empty list, and
  // "append" would give a bound method. Here they are plain misses.
  EXPECT_EQ(vk_try_get(vm, &out, empty, vk_none), 0);
  EXPECT_EQ(vk_try_get(vm, &out, empty, s("append")), 0);
  EXPECT_EQ(out.num(), -1);
  vk_obj args = nums({8, 9});
  // A hit under None still removes the item, so trying is not free of side effects: {8, 9} is left
  // with one item.
  EXPECT_EQ(vk_try_get(vm, &out, args, vk_none), 1);
  EXPECT_EQ(out.num(), 8);
  EXPECT_EQ(args.list()->len, 1);

  vk_obj t = s("ab");
  EXPECT_EQ(vk_try_get(vm, &out, t, vk_num(1)), 1);
  EXPECT_EQ(bytes(out), "b");
  // A string index out of range raises even here, so callers must be ready for more than 0 or 1.
  EXPECT_RAISES(vk_try_get(vm, &out, t, vk_num(2)), "IndexError: string index out of range");
}

TEST_F(AccessTest, ObjectReadsGoThroughGetHook) {
  vk_obj klass = dict();
  vk_set(vm, klass, s("__get__"), keep(vk_fnc_native(vm, echo_args)));
  vk_set(vm, klass, s("m"), vk_num(1));
  vk_obj obj = instance(klass);
  vk_set(vm, obj, s("own"), vk_num(2));

  // A hook from the class is bound: the object arrives before the key,
  // also for keys the object itself holds.
  for (const char* key : {"own", "m", "missing"}) {
    vk_obj got = vk_get(vm, obj, s(key));
    ASSERT_EQ(got.tag(), VK_LIST) << key;
    ASSERT_EQ(got.list()->len, 2) << key;
    EXPECT_EQ(got.list()->items[0].dict(), obj.dict());
    EXPECT_EQ(bytes(got.list()->items[1]), key);
  }
  // The class itself is plain and views of the object without kind 2 skip
  // the hook.
  EXPECT_EQ(vk_get(vm, klass, s("m")).num(), 1);
  vk_obj raw = obj;
  raw = raw.with_lo(VK_DICT_RAW);
  EXPECT_EQ(vk_get(vm, raw, s("own")).num(), 2);
  vk_obj out;
  // vk_try_get passes over the hook even for an object view, and so reads the stored 2.
  EXPECT_EQ(vk_try_get(vm, &out, obj, s("own")), 1);
  EXPECT_EQ(out.num(), 2);

  // A hook in the object's own table is not bound: only the key.
  vk_obj lone = instance(vk_none);
  vk_set(vm, lone, s("__get__"), keep(vk_fnc_native(vm, echo_args)));
  vk_obj got = vk_get(vm, lone, vk_num(4));
  ASSERT_EQ(got.list()->len, 1);
  EXPECT_EQ(got.list()->items[0].num(), 4);

  vk_obj failing = dict();
  vk_set(vm, failing, s("__get__"), keep(vk_fnc_native(vm, raise_boom)));
  // What a hook raises reaches the code that made the read.
  EXPECT_RAISES(vk_get(vm, instance(failing), s("x")), "boom");
}

TEST_F(AccessTest, ObjectStoresGoThroughSetHook) {
  // A fresh list for each run, since record_args only appends; it must stay reachable while the
  // hook is called.
  recorded = keep(vk_list_new(vm));
  vk_obj klass = dict();
  vk_set(vm, klass, s("__set__"), keep(vk_fnc_native(vm, record_args)));
  vk_obj obj = instance(klass);

  vk_set(vm, obj, s("k"), vk_num(5));
  ASSERT_EQ(recorded.list()->len, 3);
  EXPECT_EQ(recorded.list()->items[0].dict(), obj.dict());
  EXPECT_EQ(bytes(recorded.list()->items[1]), "k");
  EXPECT_EQ(recorded.list()->items[2].num(), 5);
  EXPECT_EQ(obj.dict()->len, 0) << "the hook decides; nothing is stored";

  vk_obj raw = obj;
  raw = raw.with_lo(VK_DICT_RAW);
  // The raw view writes straight to the table. The value can be read back and the recorded length
  // stays 3, so the hook was not called.
  vk_set(vm, raw, s("k"), vk_num(6));
  EXPECT_EQ(vk_get(vm, raw, s("k")).num(), 6);
  EXPECT_EQ(recorded.list()->len, 3);
  // Stores into a plain dictionary stay in its own table, never its meta.
  vk_obj plain = dict();
  plain.dict()->meta = klass;
  // The hook's own name is an ordinary key in a plain dictionary: it is stored there, and the hook
  // in the meta does not run.
  vk_set(vm, plain, s("__set__"), vk_num(1));
  EXPECT_EQ(plain.dict()->len, 1);
  EXPECT_EQ(recorded.list()->len, 3);
}

TEST_F(AccessTest, HasLooksInTheOwnTableStringOrItems) {
  vk_obj klass = dict();
  vk_set(vm, klass, s("inherited"), vk_num(1));
  vk_obj obj = instance(klass);
  vk_set(vm, obj, s("own"), vk_num(1));
  EXPECT_EQ(vk_has(vm, obj, s("own")).num(), 1);
  // Membership ignores the meta, so a key can be absent here and still be readable with vk_get, as
  // the next line shows.
  EXPECT_EQ(vk_has(vm, obj, s("inherited")).num(), 0);
  EXPECT_EQ(vk_get(vm, obj, s("inherited")).num(), 1);

  vk_obj t = s("hello");
  EXPECT_EQ(vk_has(vm, t, s("ell")).num(), 1);
  EXPECT_EQ(vk_has(vm, t, s("")).num(), 1);
  EXPECT_EQ(vk_has(vm, t, s("lo!")).num(), 0);

  vk_obj l = list({vk_num(1), s("x")});
  EXPECT_EQ(vk_has(vm, l, s("x")).num(), 1);
  // List items are compared by value and type: 1.0 matches the number 1, the string "1" does not.
  EXPECT_EQ(vk_has(vm, l, vk_num(1.0)).num(), 1);
  EXPECT_EQ(vk_has(vm, l, s("1")).num(), 0);

  for (const auto& [self, type] : {std::pair{vk_none, "NoneType"}, {vk_num(1), "int"}}) {
    EXPECT_RAISES(vk_has(vm, self, vk_num(1)),
                  std::string("TypeError: argument of type '") + type + "' is not iterable");
  }
  // Looking for a number in a string raises; it does not answer 0 as an absent substring would.
  EXPECT_RAISES(vk_has(vm, t, vk_num(104)), "TypeError: 'in <string>' requires string as left operand, not int");
}

TEST_F(AccessTest, DeleteOnlyFromDictionaries) {
  vk_obj d = dict();
  vk_set(vm, d, s("a"), vk_num(1));
  vk_set(vm, d, s("b"), vk_num(2));
  vk_del(vm, d, s("a"));
  EXPECT_EQ(vk_len(vm, d).num(), 1);
  EXPECT_EQ(vk_has(vm, d, s("a")).num(), 0);
  // A second deletion of the same key raises, so it cannot pass unnoticed.
  EXPECT_RAISES(vk_del(vm, d, s("a")), "KeyError: 'a'");
  EXPECT_RAISES(vk_del(vm, nums({1}), vk_num(0)),
                "TypeError: deleting an item of a list (del xs[i]) is not supported yet");
  for (const auto& [self, type] : {std::pair{s("ab"), "str"}, {vk_none, "NoneType"}}) {
    EXPECT_RAISES(vk_del(vm, self, vk_num(0)),
                  std::string("TypeError: '") + type + "' object doesn't support item deletion");
  }
}

TEST_F(AccessTest, IterationStepsOverItemsBytesAndKeys) {
  // Each step: the item, and the counter to pass to the next step.
  auto steps = [&](vk_obj self, vk_obj counter) {
    std::vector<std::string> seen;
    // vk_iter moves the counter on in place and returns false at the end. The lambda takes the
    // counter by value, so every call starts from the number it was given.
    for (vk_obj item; vk_iter(vm, self, &counter, &item);) {
      seen.push_back(item.is(VK_NUMBER) ? std::to_string(static_cast<int>(item.num()))
                                        : bytes(item));
    }
    return seen;
  };
  // Starting from counter 1 passes over the 5.
  EXPECT_EQ(steps(nums({5, 6}), vk_num(1)), (std::vector<std::string>{"6"}));
  EXPECT_EQ(steps(s("xy"), vk_num(0)), (std::vector<std::string>{"x", "y"}));

  vk_obj d = dict();
  for (const char* key : {"b", "c", "a"}) vk_set(vm, d, s(key), vk_num(0));
  EXPECT_EQ(steps(d, vk_num(0)), (std::vector<std::string>{"b", "c", "a"}));
  // A plain number starts at that entry.
  EXPECT_EQ(steps(d, vk_num(2)), (std::vector<std::string>{"a"}));
  // A start beyond the last entry ends the loop at once and raises nothing.
  EXPECT_EQ(steps(d, vk_num(7)), (std::vector<std::string>{}));

  // The counter of a dictionary loop must not be text, even text that looks like a number.
  EXPECT_RAISES(steps(d, s("0")), "TypeError: iteration over non-sequence");
  for (const auto& [self, type] : {std::pair{vk_none, "NoneType"}, {vk_num(2), "int"}}) {
    EXPECT_RAISES(steps(self, vk_num(0)), std::string("TypeError: '") + type + "' object is not iterable");
  }
}

TEST_F(AccessTest, LengthOfSizedValues) {
  vk_obj d = dict();
  // Entries count whatever their value, so two keys holding None make a length of 2.
  vk_set(vm, d, vk_num(1), vk_none);
  vk_set(vm, d, vk_num(2), vk_none);
  // Length counts bytes, with the zero byte in the middle among them: 3, not 1.
  EXPECT_EQ(vk_len(vm, s(std::string("a\0b", 3))).num(), 3);
  EXPECT_EQ(vk_len(vm, nums({1, 2, 3, 4})).num(), 4);
  EXPECT_EQ(vk_len(vm, d).num(), 2);
  EXPECT_EQ(vk_len(vm, s("")).num(), 0);
  for (const auto& [v, type] : {std::pair{vk_none, "NoneType"}, {vk_num(1), "int"},
                                {keep(vk_fnc_native(vm, echo_args)), "function"}}) {
    EXPECT_RAISES(vk_len(vm, v), std::string("TypeError: object of type '") + type + "' has no len()");
  }
}

}  // namespace
