// Module heapq: the texts of its errors, Python's after the kind, and a
// budget stop inside a sift, which leaves the heap holding each item once.
// The heaps themselves are checked against python3 by tests/diff/heapq_ops.py.
#include <string>
#include <vector>

#include "runtime/dict.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/module_fixture.h"

namespace {

// Calls the heap functions by name through the module helper, first with arguments they must
// refuse and then under a step budget too small to finish. After a stop the test resets the vm's
// stop flag and budget, and only then inspects the heap.
class HeapqTest : public ModuleTest {
 protected:
  vk_obj heapq(const char* name, const std::vector<vk_obj>& args) {
    return call_in("heapq", name, args);
  }
};

TEST_F(HeapqTest, ErrorsAreWherePythonRaisesThem) {
  const vk_obj empty = list({});
  const vk_obj pair = list({vk_num(1), vk_num(2)});
  const vk_obj keywords = keep(vk_dict_new(vm));
  // A float count fails in two ways. pair has two items, so 2.5 asks for all of them and fails as
  // a slice bound, while 1.5 asks for fewer and fails as a count.
  const struct {
    const char* name;
    std::vector<vk_obj> args;
    std::string message;
  } cases[] = {
      {"heappop", {empty}, "IndexError: index out of range"},
      {"heapreplace", {empty, vk_num(1)}, "IndexError: index out of range"},
      {"heappush", {s("ab"), vk_num(1)},
       "TypeError: heappush() argument 1 must be list, not str"},
      {"heappushpop", {vk_num(1), vk_num(1)},
       "TypeError: heappushpop() argument 1 must be list, not int"},
      {"heappop", {keywords}, "TypeError: heappop() argument must be list, not dict"},
      {"heapify", {vk_none}, "TypeError: heapify() argument must be list, not None"},
      {"nsmallest", {vk_num(2), vk_num(5)}, "TypeError: 'int' object is not iterable"},
      {"nlargest", {vk_num(1.5), pair},
       "TypeError: 'float' object cannot be interpreted as an integer"},
      {"nlargest", {vk_num(2.5), pair},
       "TypeError: slice indices must be integers or None or have an __index__ "
       "method"},
      {"nsmallest", {s("2"), pair},
       "TypeError: '>=' not supported between instances of 'str' and 'int'"},
      {"heappush", {empty, vk_num(1), keywords},
       "TypeError: heappush() takes at most 2 arguments (3 given); keyword "
       "arguments are not taken yet"},
      {"nsmallest", {vk_num(1), pair, keywords},
       "TypeError: nsmallest() takes at most 2 arguments (3 given); keyword "
       "arguments are not taken yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_RAISES(heapq(c.name, c.args), c.message);
  }
  // The same list went through several refused calls, among them a heappush with one argument too
  // many. None may have stored an item.
  EXPECT_EQ(empty.list()->len, 0);
}

TEST_F(HeapqTest, AStopInASiftLeavesEachItemOnce) {
  constexpr int32_t n = 1 << 17;
  const vk_obj heap = keep(vk_list_new(vm));
  for (int32_t i = 0; i < n; i++) {
    // 7919 is odd and n a power of two, so the products modulo n take each value from 0 to n - 1
    // once. The largest product, about 1.04e9, still fits in 32 bits.
    _vk_list_push(vm, heap.list(), vk_num(static_cast<double>((i * 7919) % n)));
  }
  vk_budget_start(vm, 200);
  EXPECT_RAISES(heapq("heapify", {heap}), "RuntimeError: step budget exhausted");
  vm->stop = VK_STOP_NONE;
  vk_budget_start(vm, 0);
  ASSERT_EQ(heap.list()->len, n);
  std::vector<int> seen(n, 0);
  // Each item is its own index here. A count of 0 or 2 would mean the stop left a sift with one
  // item lost and another doubled.
  for (int32_t i = 0; i < n; i++) seen[static_cast<size_t>(heap.list()->items[i].num())]++;
  for (int32_t i = 0; i < n; i++) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << i;
  // The selection charges as it compares, and frees its positions when
  // stopped.
  vk_budget_start(vm, 200);
  EXPECT_RAISES(heapq("nsmallest", {vk_num(n / 2), heap}),
                "RuntimeError: step budget exhausted");
  vm->stop = VK_STOP_NONE;
  vk_budget_start(vm, 0);
}

}  // namespace
