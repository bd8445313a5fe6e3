// Lists: slot growth, the primitives and the five list methods.
#include "runtime/list.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/ops.h"
#include "support/vm_fixture.h"

namespace {

// numbers() reads items with num() and checks no tags, so it suits only lists that hold numbers
// alone.
class ListTest : public VmTest {
 protected:
  // The vector gives vk_list_from the contiguous array it takes. It is destroyed on return, so the
  // tests depend on the list holding its own copy of the items.
  vk_obj list_of(std::initializer_list<vk_obj> items) {
    std::vector<vk_obj> v(items);
    return vk_list_from(vm, static_cast<int32_t>(v.size()), v.data());
  }
  std::vector<double> numbers(vk_obj l) {
    std::vector<double> out;
    for (int32_t i = 0; i < l.list()->len; i++) out.push_back(l.list()->items[i].num());
    return out;
  }
  // Calls a list method the way a bound method receives its arguments.
  vk_obj method(vk_native routine, vk_obj self, std::initializer_list<vk_obj> args = {}) {
    // vk_params_begin starts a fresh argument list that vm->params refers to. The receiver goes in
    // first, then the arguments in order, because the routine gets nothing but the vm and reads
    // everything from that list.
    vk_params_begin(vm);
    _vk_list_push(vm, vm->params.list(), self);
    for (vk_obj a : args) _vk_list_push(vm, vm->params.list(), a);
    return routine(vm);
  }
};

TEST_F(ListTest, CapacityDoubles) {
  vk_obj l = vk_list_new(vm);
  // A new list has no slot array at all; the first push makes one.
  EXPECT_EQ(l.list()->cap, 0);
  EXPECT_EQ(l.list()->items, nullptr);
  std::vector<int32_t> caps;
  for (int i = 0; i < 9; i++) {
    _vk_list_push(vm, l.list(), vk_num(i));
    caps.push_back(l.list()->cap);
  }
  // The array grows only when it is full: the fifth push finds 4 slots taken and moves to 8, the
  // ninth finds 8 taken and moves to 16.
  EXPECT_EQ(caps, (std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(numbers(l), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ListTest, FromSizesExactly) {
  vk_obj empty = vk_list_from(vm, 0, nullptr);
  EXPECT_EQ(empty.list()->len, 0);
  // Even zero items get one slot here, unlike vk_list_new, which starts at capacity 0 with null
  // items.
  EXPECT_EQ(empty.list()->cap, 1);
  vk_obj three = list_of({vk_num(1), vk_num(2), vk_num(3)});
  EXPECT_EQ(three.list()->cap, 3);
  EXPECT_EQ(numbers(three), (std::vector<double>{1, 2, 3}));
}

TEST_F(ListTest, IndexOutsideItemsIsAKeyError) {
  vk_obj l = list_of({vk_num(1), vk_num(2)});
  _vk_list* p = l.list();
  // Index 2 equals the length and is the first one past the end. -1 is refused too: these
  // primitives do not count from the end.
  for (int32_t k : {-1, 2, 100}) {
    EXPECT_RAISES(_vk_list_at(vm, p, k), "IndexError: list index out of range") << k;
    EXPECT_RAISES(_vk_list_set(vm, p, k, vk_num(9)), "IndexError: list assignment index out of range") << k;
    EXPECT_RAISES(_vk_list_take(vm, p, k), "IndexError: list index out of range") << k;
  }
  // The refused calls, take included, must leave both items in place.
  EXPECT_EQ(numbers(l), (std::vector<double>{1, 2}));
  _vk_list_set(vm, p, 1, vk_num(5));
  EXPECT_EQ(_vk_list_at(vm, p, 1).num(), 5);
}

TEST_F(ListTest, InsertAndTakeShiftItems) {
  vk_obj l = list_of({vk_num(1), vk_num(3)});
  _vk_list* p = l.list();
  // Filling the gap gives 1, 2, 3 and the insert at the front gives 0, 1, 2, 3. The list was made
  // with exactly 2 slots, so the first insert doubles them to 4 and the second fits without
  // growing.
  _vk_list_insert_at(vm, p, 1, vk_num(2));
  _vk_list_insert_at(vm, p, 0, vk_num(0));
  EXPECT_EQ(numbers(l), (std::vector<double>{0, 1, 2, 3}));
  // Each take closes its gap, so the next index counts in the shortened list: taking index 1
  // leaves 0, 2, 3, and index 2 is then the 3.
  EXPECT_EQ(_vk_list_take(vm, p, 1).num(), 1);
  EXPECT_EQ(_vk_list_take(vm, p, 2).num(), 3);
  EXPECT_EQ(numbers(l), (std::vector<double>{0, 2}));
  EXPECT_EQ(p->cap, 4);  // never shrunk
}

TEST_F(ListTest, CloneIsIndependent) {
  vk_obj src = vk_list_new(vm);
  for (int i = 0; i < 3; i++) _vk_list_push(vm, src.list(), vk_num(i));
  // The source needs a spare slot here; otherwise the clone's capacity of 3 would not show that it
  // is sized by length and not by the source's capacity.
  ASSERT_EQ(src.list()->cap, 4);
  vk_obj c = _vk_list_clone(vm, src);
  EXPECT_EQ(c.list()->cap, 3);
  EXPECT_NE(c.list()->items, src.list()->items);
  // Twenty pushes take the clone well past its 3 slots, so both writing and growing its array are
  // shown to leave the source alone.
  for (int i = 0; i < 20; i++) _vk_list_push(vm, c.list(), vk_num(100 + i));
  EXPECT_EQ(numbers(src), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(c.list()->len, 23);
  EXPECT_EQ(_vk_list_clone(vm, vk_list_new(vm)).list()->len, 0);
}

TEST_F(ListTest, SearchUsesComparisonEquality) {
  vk_obj l = list_of({vk_num(1), str("1"), vk_num(2)});
  // The number 1 at index 0 does not match the string "1", since values of different types are
  // never equal here; the match is at index 1.
  EXPECT_EQ(_vk_list_search(vm, l.list(), str("1")), 1);
  EXPECT_EQ(_vk_list_search(vm, l.list(), vk_num(2)), 2);
  EXPECT_EQ(_vk_list_search(vm, l.list(), str("2")), -1);
  EXPECT_EQ(method(vk_index, l, {str("1")}).num(), 1);
  // The primitive reports a miss as -1, while the script method turns the miss into a ValueError.
  EXPECT_RAISES(method(vk_index, l, {vk_none}),
                "ValueError: list.index(x): x not in list");
}

TEST_F(ListTest, AppendAndPop) {
  vk_obj l = list_of({vk_num(1), vk_num(2)});
  EXPECT_EQ(method(vk_append, l, {vk_num(3)}).tag(), VK_NONE);
  // The 99 is not taken as an index: pop removes the last item, 3.
  EXPECT_EQ(method(vk_pop, l, {vk_num(99)}).num(), 3);  // extra arguments ignored
  EXPECT_EQ(numbers(l), (std::vector<double>{1, 2}));
  vk_obj empty = vk_list_new(vm);
  EXPECT_RAISES(method(vk_pop, empty), "IndexError: pop from empty list");
  // The argument list holds only the receiver here, which append must notice before it reads a
  // second item.
  EXPECT_RAISES(method(vk_append, l), "TypeError: a required argument is missing");
}

TEST_F(ListTest, SortOrdersByTypeThenValue) {
  vk_obj d = vk_dict_new(vm);
  vk_obj inner = vk_list_new(vm);
  // The input has one item or more of five types in mixed order. The result runs none, numbers,
  // strings, dictionary, list, with -1 before 3 and "a" before "b" inside their types.
  vk_obj l = list_of({inner, str("b"), vk_num(3), vk_none, d, str("a"), vk_num(-1)});
  EXPECT_EQ(method(vk_sort, l).tag(), VK_NONE);
  const vk_obj* it = l.list()->items;
  EXPECT_EQ(it[0].tag(), VK_NONE);
  EXPECT_EQ(it[1].num(), -1);
  EXPECT_EQ(it[2].num(), 3);
  EXPECT_EQ(bytes(it[3]), "a");
  EXPECT_EQ(bytes(it[4]), "b");
  EXPECT_EQ(it[5].dict(), d.dict());
  EXPECT_EQ(it[6].list(), inner.list());
  method(vk_sort, vk_list_new(vm));  // empty: nothing to do
}

// The permutation the platform's array sort gives with the same
// comparisons: a stable merge sort, whose ties (0 and -0, equal strings) and
// inconsistent answers (NaN equals every number) land where they always did.
vk_vm* order_vm = nullptr;
// std::qsort hands its callback no context argument, so the vm comes in through order_vm, which
// must be set before the sort starts.
int platform_order(const void* a, const void* b) {
  return vk_cmp(order_vm, *static_cast<const vk_obj*>(a), *static_cast<const vk_obj*>(b));
}

TEST_F(ListTest, SortGivesThePlatformSortsPermutation) {
  // The seed is fixed and the unsigned arithmetic wraps, so each run of the test draws the same
  // lists.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  vk_obj inner = keep(list_of({vk_num(NAN), vk_num(1)}));
  const vk_obj pool[] = {vk_num(0),   vk_num(-0.0), vk_num(NAN),     vk_num(1),     vk_num(-1),
                         vk_num(2.5), s("a"),       s("a"),          s("b"),        vk_none,
                         inner,       keep(list_of({vk_num(1)})), keep(list_of({vk_num(NAN)}))};
  for (int round = 0; round < 200; round++) {
    // The remainder is 0 to 299, so a list has 1 to 300 items; with 13 values in the pool, longer
    // lists are full of ties.
    const int n = 1 + static_cast<int>(next() % 300);
    std::vector<vk_obj> items;
    for (int i = 0; i < n; i++) items.push_back(pool[next() % (sizeof pool / sizeof pool[0])]);
    // Both sorts must start from the same order, because with ties and NaN the result depends on
    // where the items stood.
    std::vector<vk_obj> want = items;
    order_vm = vm;
    std::qsort(want.data(), want.size(), sizeof(vk_obj), platform_order);
    vk_obj l = list_of({});
    for (const vk_obj& v : items) _vk_list_push(vm, l.list(), v);
    method(vk_sort, l);
    for (int i = 0; i < n; i++) {
      // Same value record: for 0 and -0 the bits tell them apart.
      ASSERT_EQ(l.list()->items[i].lo, want[i].lo) << "round " << round << " item " << i;
      ASSERT_EQ(l.list()->items[i].hi, want[i].hi) << "round " << round << " item " << i;
    }
  }
}

TEST_F(ListTest, SortSurvivesAnInconsistentOrder) {
  // NaN equals every number, so the order is not transitive; the items must
  // still all be there afterwards.
  vk_obj l = vk_list_new(vm);
  double sum = 0;
  for (int i = 0; i < 2000; i++) {
    // Every seventh item is NaN: i = 0, 7, ..., 1995, which makes 286 of them. The others are
    // whole numbers below 1000, so their sum is exact in a double whatever order they are added
    // in.
    double v = i % 7 == 0 ? NAN : (i * 7919) % 1000;
    if (!std::isnan(v)) sum += v;
    _vk_list_push(vm, l.list(), vk_num(v));
  }
  method(vk_sort, l);
  ASSERT_EQ(l.list()->len, 2000);
  double after = 0;
  int nans = 0;
  for (double v : numbers(l)) {
    if (std::isnan(v))
      nans++;
    else
      after += v;
  }
  EXPECT_EQ(after, sum);
  EXPECT_EQ(nans, 286);
}

TEST_F(ListTest, ExtendAppendsTheItemsPresentAtTheStart) {
  vk_obj l = list_of({vk_num(1), vk_num(2), vk_num(3)});
  // The list is both source and destination. The item count has to be fixed before the first push,
  // since a loop up to the live length would never end.
  method(vk_extend, l, {l});
  EXPECT_EQ(numbers(l), (std::vector<double>{1, 2, 3, 1, 2, 3}));
  method(vk_extend, l, {vk_list_new(vm)});
  EXPECT_EQ(l.list()->len, 6);
  // A string is not spread into its characters; it is refused and the length stays 6.
  EXPECT_RAISES(method(vk_extend, l, {str("ab")}), "TypeError: unexpected type");
  EXPECT_EQ(l.list()->len, 6);
}

TEST_F(ListTest, ExtendIntoTheCurrentArgumentList) {
  vk_obj src = list_of({vk_num(7), vk_num(8), vk_num(9)});
  vk_obj args = vk_params_begin(vm);
  _vk_list_push(vm, args.list(), vk_num(1));
  // The destination is the list vm->params refers to, so extend must not begin a new argument list
  // of its own while it works. Afterwards vm->params still names the same list, now 1, 7, 8, 9.
  _vk_list_extend(vm, args.list(), src);
  EXPECT_EQ(vm->params.list(), args.list());
  EXPECT_EQ(numbers(vm->params), (std::vector<double>{1, 7, 8, 9}));
  EXPECT_RAISES(_vk_list_extend(vm, args.list(), vk_none),
                "TypeError: unexpected type");
}

// The methods check the receiver's tag themselves, since it arrives as an ordinary first argument.
TEST_F(ListTest, MethodsRefuseANonListSelf) {
  EXPECT_RAISES(method(vk_pop, vk_num(1)), "TypeError: unexpected type");
  EXPECT_RAISES(method(vk_sort, str("x")), "TypeError: unexpected type");
}

}  // namespace
