// Module bisect: Python's binary searches over a sorted list or string and
// its insertions into a sorted list, comparing as `<` compares (vk_cmp),
// with lo and hi taken and checked as Python's C functions take them. The
// key= form needs keyword arguments, which natives do not take yet.
#include <cmath>
#include <cstdint>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

constexpr const char* NEGATIVE_LO = "(%s) ValueError: lo must be non-negative";
constexpr const char* OUT_OF_RANGE = "(%s) IndexError: %s index out of range";
constexpr const char* NOT_SEQUENCE = "(%s) TypeError: dict is not a sequence";
constexpr const char* NO_LEN = "(%s) TypeError: object of type '%s' has no len()";
constexpr const char* NO_INDEXING = "(%s) TypeError: '%s' object does not support indexing";
constexpr const char* LO_TOO_LARGE =
    "(%s) OverflowError: Python int too large to convert to C ssize_t";
constexpr const char* HI_TOO_LARGE =
    "(%s) OverflowError: cannot fit 'int' into an index-sized integer";
constexpr const char* HI_NOT_INTEGER =
    "(%s) TypeError: argument should be integer or None, not '%s'";
constexpr const char* NO_INSERT = "(%s) AttributeError: '%s' object has no attribute 'insert'";

// Python's Py_ssize_t holds what a double of magnitude below 2^63 holds.
constexpr double SSIZE_BOUND = 0x1p63;

// The search's arguments, as Python's bisect functions parse them.
struct search {
  const char* who;  // "bisect.f", for the errors
  vk_obj seq;
  vk_obj x;
  int64_t lo;
  int64_t hi;  // -1 for "the sequence's length", as Python's C code has it
};

search take_arguments(vk_vm* vm, const char* who) {
  search s{who, vk_next_param(vm), vk_next_param(vm), 0, -1};
  const vk_obj lo = vk_next_or(vm, vk_num(0));
  vk_not_keywords(vm, who, lo, "lo");
  const double l = vk_whole_value(vm, who, lo);
  if (std::fabs(l) >= SSIZE_BOUND) vk_raise_text(vm, vk_format(vm, LO_TOO_LARGE, who));
  s.lo = static_cast<int64_t>(l);
  const vk_obj hi = vk_next_or(vm, vk_none);
  vk_not_keywords(vm, who, hi, "hi");
  if (hi.is(VK_NONE)) return s;
  if (!hi.is(VK_NUMBER) || std::trunc(hi.num()) != hi.num() || !std::isfinite(hi.num())) {
    vk_raise_text(vm, vk_format(vm, HI_NOT_INTEGER, who, vk_python_type(hi)));
  }
  if (std::fabs(hi.num()) >= SSIZE_BOUND) vk_raise_text(vm, vk_format(vm, HI_TOO_LARGE, who));
  s.hi = static_cast<int64_t>(hi.num());
  return s;
}

// The number of items of a list or a string, refused as Python refuses a
// value without a length.
int64_t length_of(vk_vm* vm, const search& s) {
  if (s.seq.is(VK_LIST)) return s.seq.list()->len;
  if (s.seq.is(VK_STRING)) return s.seq.len();
  if (s.seq.is(VK_DICT)) vk_raise_text(vm, vk_format(vm, NOT_SEQUENCE, s.who));
  vk_raise_text(vm, vk_format(vm, NO_LEN, s.who, vk_python_type(s.seq)));
}

// Item i of the sequence; past its end an IndexError, as Python's item
// access raises when hi passes the length.
vk_obj item_at(vk_vm* vm, const search& s, int64_t i) {
  if (s.seq.is(VK_LIST)) {
    const _vk_list* list = s.seq.list();
    if (i >= list->len) vk_raise_text(vm, vk_format(vm, OUT_OF_RANGE, s.who, "list"));
    return list->items[i];
  }
  if (s.seq.is(VK_STRING)) {
    if (i >= s.seq.len()) vk_raise_text(vm, vk_format(vm, OUT_OF_RANGE, s.who, "string"));
    return vk_str_sub(s.seq, static_cast<int32_t>(i), 1);
  }
  if (s.seq.is(VK_DICT)) vk_raise_text(vm, vk_format(vm, NOT_SEQUENCE, s.who));
  vk_raise_text(vm, vk_format(vm, NO_INDEXING, s.who, vk_python_type(s.seq)));
}

// The first position in [lo, hi) whose item x sorts before (right) or
// does not sort after (left): Python's loop, comparison for comparison.
int64_t bisect(vk_vm* vm, const search& s, bool right) {
  if (s.lo < 0) vk_raise_text(vm, vk_format(vm, NEGATIVE_LO, s.who));
  int64_t lo = s.lo;
  int64_t hi = s.hi == -1 ? length_of(vm, s) : s.hi;
  vk_work_meter work(vm);
  while (lo < hi) {
    // Both are below 2^63, so their sum fits unsigned.
    const auto mid =
        static_cast<int64_t>((static_cast<uint64_t>(lo) + static_cast<uint64_t>(hi)) / 2);
    const vk_obj item = item_at(vm, s, mid);
    const bool go_left = right ? vk_cmp(vm, s.x, item) < 0 : !(vk_cmp(vm, item, s.x) < 0);
    if (go_left) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
    work.items(1);
  }
  work.charge();
  return lo;
}

vk_obj found(vk_vm* vm, const char* who, bool right) {
  vk_args_at_most(vm, who, 4);
  return vk_num(static_cast<double>(bisect(vm, take_arguments(vm, who), right)));
}

// x inserted where the search puts it; a position past the end appends, as
// list.insert does.
vk_obj insort(vk_vm* vm, const char* who, bool right) {
  vk_args_at_most(vm, who, 4);
  const search s = take_arguments(vm, who);
  const int64_t at = bisect(vm, s, right);
  if (!s.seq.is(VK_LIST)) vk_raise_text(vm, vk_format(vm, NO_INSERT, who, vk_python_type(s.seq)));
  _vk_list* list = s.seq.list();
  const int32_t i = at < list->len ? static_cast<int32_t>(at) : list->len;
  _vk_list_insert_at(vm, list, i, s.x);
  vk_charge_items(vm, list->len - i);
  return vk_none;
}

vk_obj bisect_bisect_left(vk_vm* vm) { return found(vm, "bisect.bisect_left", false); }
vk_obj bisect_bisect_right(vk_vm* vm) { return found(vm, "bisect.bisect_right", true); }
vk_obj bisect_insort_left(vk_vm* vm) { return insort(vm, "bisect.insort_left", false); }
vk_obj bisect_insort_right(vk_vm* vm) { return insort(vm, "bisect.insort_right", true); }

// bisect and insort are the right-hand forms under Python's other names,
// and report as those (Python's bisect is bisect_right itself).
const vk_named_routine bisect_functions[] = {
    {"bisect_left", bisect_bisect_left},   {"bisect_right", bisect_bisect_right},
    {"bisect", bisect_bisect_right},       {"insort_left", bisect_insort_left},
    {"insort_right", bisect_insort_right}, {"insort", bisect_insort_right},
};

}  // namespace

const vk_native_module vk_bisect_module = {"bisect", bisect_functions, {}};
