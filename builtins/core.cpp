// Core builtins: printing, ranges, ordering, containers, number conversion,
// type tests and the number packing the code generator emits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/std_streams.h"

vk_obj vk_print(vk_vm* vm) {
  VK_LOOP(vm, i, v) {
    if (i > 0) vk_stdout_write(vm, " ", 1, "vk_print");
    const vk_obj t = vk_text(vm, v);
    vk_stdout_write(vm, t.text(), static_cast<size_t>(t.len()), "vk_print");
  }
  vk_stdout_write(vm, "\n", 1, "vk_print");
  return vk_none;
}

vk_obj vk_range(vk_vm* vm) {
  int32_t n = vm->params.list()->len;
  if (n == 0 || n > 3) return vk_list_new(vm);
  double start = 0;
  double stop;
  double step = 1;
  if (n == 1) {
    stop = vk_next_typed(vm, VK_NUMBER).num();
  } else {
    start = vk_next_typed(vm, VK_NUMBER).num();
    stop = vk_next_typed(vm, VK_NUMBER).num();
    step = vk_type(vm, VK_NUMBER, vk_next_or(vm, vk_num(1))).num();
  }
  // Bounds are taken to 64 bits, so a range past 2^31 counts as far as it
  // goes and is refused when it has more items than a list holds. The
  // distance is taken unsigned: between any two 64-bit integers it fits.
  const int64_t first = vk_to_i64(start);
  const int64_t last = vk_to_i64(stop);
  const int64_t by = vk_to_i64(step);
  uint64_t count = 0;
  if (by > 0 && first < last) {
    const uint64_t span = static_cast<uint64_t>(last) - static_cast<uint64_t>(first);
    count = span / static_cast<uint64_t>(by) + (span % static_cast<uint64_t>(by) != 0);
  }
  if (by < 0 && first > last) {
    const uint64_t span = static_cast<uint64_t>(first) - static_cast<uint64_t>(last);
    const uint64_t down = -static_cast<uint64_t>(by);
    count = span / down + (span % down != 0);
  }
  if (count > INT32_MAX) vk_raise_msg(vm, "RuntimeError: list too long");
  vk_obj list = vk_list_new(vm);
  if (count == 0) return list;
  _vk_list_grow(vm, list.list(), static_cast<int32_t>(count));
  // The items stay inside [first, last): i never passes the 64-bit range.
  vk_in_pieces<VK_ITEM_BYTES>(vm, static_cast<int64_t>(count), [&](int64_t at, int64_t len) {
    for (int64_t k = at; k < at + len; k++) {
      const int64_t i = static_cast<int64_t>(static_cast<uint64_t>(first) +
                                             static_cast<uint64_t>(k) * static_cast<uint64_t>(by));
      _vk_list_push(vm, list.list(), vk_num(static_cast<double>(i)));
    }
  });
  return list;
}

// The first of the arguments that no later one sorts before (min) or
// after (max).
static vk_obj vk_extreme(vk_vm* vm, bool smallest) {
  vk_obj result = vk_next_param(vm);
  vk_work_meter work(vm);
  VK_LOOP(vm, i, e) {
    const int32_t c = vk_cmp(vm, result, e);
    if (smallest ? c > 0 : c < 0) result = e;
    work.items(1);
  }
  work.charge();
  return result;
}

vk_obj vk_min(vk_vm* vm) { return vk_extreme(vm, true); }

vk_obj vk_max(vk_vm* vm) { return vk_extreme(vm, false); }

vk_obj vk_len_builtin(vk_vm* vm) { return vk_len(vm, vk_next_param(vm)); }

vk_obj vk_copy(vk_vm* vm) {
  vk_obj v = vk_next_param(vm);
  if (v.tag() == VK_LIST) return _vk_list_clone(vm, v);
  if (v.tag() == VK_DICT) {
    vk_charge_items(vm, v.dict()->len);
    return _vk_dict_clone(vm, v);
  }
  vk_raise_error(vm, VK_E_COPY_ARGUMENT, vk_python_type(v));
}

vk_obj vk_bind(vk_vm* vm) {
  vk_obj f = vk_next_typed(vm, VK_FNC);
  vk_obj self = vk_next_param(vm);
  return vk_fnc_rebind(vm, f, self);
}

vk_obj vk_assert(vk_vm* vm) {
  vk_obj x = vk_next_typed(vm, VK_NUMBER);
  if (vk_to_i32(x.num()) == 0) vk_raise_msg(vm, "AssertionError");
  return vk_none;
}

// The conversion shared by number, abs and round.
static double vk_number_of(vk_vm* vm) {
  vk_obj v = vk_next_param(vm);
  int32_t base = vk_to_i32(vk_type(vm, VK_NUMBER, vk_next_or(vm, vk_num(0))).num());
  if (v.tag() == VK_NUMBER) return v.num();
  if (v.tag() != VK_STRING || v.len() > 31) {
    vk_raise_error(vm, VK_E_NUMBER_ARGUMENT);
  }
  // The text ends at its first zero byte, as the C conversions see it.
  char buf[32] = {};
  std::memcpy(buf, v.text(), static_cast<size_t>(v.len()));
  if (std::strchr(buf, '.')) return std::strtod(buf, nullptr);
  // The C conversion leaves other bases undefined.
  if (base != 0 && (base < 2 || base > 36)) vk_raise_msg(vm, "ValueError: invalid base");
  return static_cast<double>(std::strtoll(buf, nullptr, base));
}

vk_obj vk_number(vk_vm* vm) { return vk_num(vk_number_of(vm)); }

vk_obj vk_abs(vk_vm* vm) { return vk_num(std::fabs(vk_number_of(vm))); }

// Halves go away from zero, since rounding is done on the magnitude and the sign is put back last:
// -2.5 becomes 2.5, then 3, then -3.
vk_obj vk_round(vk_vm* vm) {
  double x = vk_number_of(vm);
  double a = std::fabs(x);
  double t = static_cast<double>(vk_to_i64(a));
  // Written as ">= 0.5" so that NaN rounds to its truncation, 0, like int.
  double r = (a - t >= 0.5) ? t + 1 : t;
  return vk_num(x < 0 ? -r : r);
}

vk_obj vk_bool(vk_vm* vm) { return vk_num(vk_truth(vm, vk_next_param(vm))); }

vk_obj vk_is_type(vk_vm* vm) {
  vk_obj v = vk_next_param(vm);
  vk_obj name = vk_next_typed(vm, VK_STRING);
  bool is_fnc = v.tag() == VK_FNC;
  bool bound = is_fnc && (v.flags() & VK_FNC_BOUND) != 0;
  const struct {
    const char* name;
    bool match;
  } names[] = {
      {"string", v.tag() == VK_STRING}, {"list", v.tag() == VK_LIST},   {"dict", v.tag() == VK_DICT},
      {"number", v.tag() == VK_NUMBER}, {"fnc", is_fnc && !bound}, {"method", bound},
  };
  for (const auto& row : names) {
    if (vk_cmp(vm, name, vk_str_lit(row.name)) == 0) return vk_num(row.match ? 1 : 0);
  }
  vk_raise_error(vm, VK_E_ISTYPE_NAME);
}

// The result is the double's eight raw bytes, not its digits, and may hold zero bytes: 1.0 gives
// six of them, then F0 3F.
vk_obj vk_fpack(vk_vm* vm) {
  double x = vk_next_typed(vm, VK_NUMBER).num();
  vk_obj s = vk_str_alloc(vm, sizeof x);
  std::memcpy(s.text(), &x, sizeof x);  // the host is little-endian (vm/bytecode.h)
  return vk_gc_adopt(vm, s);
}

vk_obj vk_merge(vk_vm* vm) {
  vk_obj a = vk_next_typed(vm, VK_DICT);
  vk_obj b = vk_next_typed(vm, VK_DICT);
  // In b's order. A store adds no key to b: it is either a, which only
  // takes keys it already holds when it is b, or another table.
  const _vk_dict* from = b.dict();
  vk_work_meter work(vm);
  for (int32_t e = _vk_dict_next(from, 0); e >= 0; e = _vk_dict_next(from, e + 1)) {
    const _vk_entry item = from->entries[e];
    _vk_dict_store(vm, a.dict(), item.key, item.value);
    work.items(1);
  }
  work.charge();
  return vk_none;
}
