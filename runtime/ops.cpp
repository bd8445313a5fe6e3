// Operators, comparison, truth and conversion to text.
#include "runtime/ops.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/ops_errors.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/string.h"

namespace {

bool numbers(vk_obj a, vk_obj b) { return a.tag() == VK_NUMBER && b.tag() == VK_NUMBER; }


int64_t i64(vk_obj v) { return vk_to_i64(v.num()); }

// Objects without a content order compare by address: 0 only for the same
// one, otherwise the sign of the address difference (never overflows).
int32_t by_address(const void* a, const void* b) {
  auto pa = reinterpret_cast<uintptr_t>(a);
  auto pb = reinterpret_cast<uintptr_t>(b);
  return pa == pb ? 0 : (pa < pb ? -1 : 1);
}

// Long texts are compared a piece at a time, each piece charged as work.
int32_t compare_bytes(vk_vm* vm, vk_obj a, vk_obj b) {
  const int32_t n = a.len() < b.len() ? a.len() : b.len();
  auto pa = reinterpret_cast<const uint8_t*>(a.text());
  auto pb = reinterpret_cast<const uint8_t*>(b.text());
  for (int32_t at = 0; at < n; at += VK_WORK_PIECE) {
    const int32_t len = n - at < VK_WORK_PIECE ? n - at : static_cast<int32_t>(VK_WORK_PIECE);
    if (std::memcmp(pa + at, pb + at, static_cast<size_t>(len)) != 0) {
      int32_t i = at;
      while (pa[i] == pb[i]) i++;
      return pa[i] - pb[i];
    }
    vk_charge_bytes(vm, len);
  }
  return a.len() - b.len();
}

// A nested list compares by identity only, so a list holding itself
// compares without recursion. Charged by the items compared.
int32_t compare_lists(vk_vm* vm, _vk_list* a, _vk_list* b) {
  if (a == b) return 0;
  int32_t n = a->len < b->len ? a->len : b->len;
  vk_work_meter meter(vm);
  for (int32_t i = 0; i < n; i++) {
    vk_obj x = a->items[i];
    vk_obj y = b->items[i];
    int32_t r = x.tag() == VK_LIST && y.tag() == VK_LIST ? by_address(x.list(), y.list())
                                                     : vk_cmp(vm, x, y);
    meter.items(1);
    if (r != 0) {
      meter.charge();
      return r;
    }
  }
  meter.charge();
  return a->len - b->len;
}

vk_obj concat(vk_vm* vm, vk_obj a, vk_obj b) {
  int32_t la = a.len();
  int32_t lb = b.len();
  vk_str_draft r(vm, static_cast<int64_t>(la) + lb);
  vk_copy_work(vm, r.text(), a.text(), la);
  vk_copy_work(vm, r.text() + la, b.text(), lb);
  return r.adopt();
}

vk_obj repeat(vk_vm* vm, vk_obj s, double count) {
  const int64_t len = s.len();
  // Fractions are cut and a count below one (NaN too) gives nothing; a
  // count too large is refused, never cut down to what would fit.
  const double n = count >= 1 ? std::trunc(count) : 0;
  if (len > 0 && n > static_cast<double>(INT32_MAX / len)) vk_str_too_long(vm);
  const int64_t total = static_cast<int64_t>(n) * len;
  vk_str_draft r(vm, total);
  if (total == 0) return r.adopt();
  char* out = r.text();
  vk_copy_work(vm, out, s.text(), len);
  // Then keep doubling what is already there; past a piece, copy whole
  // repetitions a piece at a time, so that what is there stays whole
  // repetitions.
  const int64_t most = len >= VK_WORK_PIECE ? len : VK_WORK_PIECE / len * len;
  for (int64_t done = len; done < total;) {
    int64_t chunk = done < most ? done : most;
    if (chunk > total - done) chunk = total - done;
    std::memcpy(out + done, out, static_cast<size_t>(chunk));
    done += chunk;
    vk_charge_bytes(vm, chunk);
  }
  return r.adopt();
}

// The decimal form "%ld" gives, written without the formatter: str() of a
// counter is common in loops.
vk_obj integer_text(vk_vm* vm, int64_t t) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Negative values are taken digit by digit as negative numbers, so the
  // most negative one needs no special case.
  int64_t rest = t;
  do {
    int64_t q = rest / 10;
    *--p = static_cast<char>('0' + (t < 0 ? q * 10 - rest : rest - q * 10));
    rest = q;
  } while (rest != 0);
  if (t < 0) *--p = '-';
  return vk_str_copy(vm, p, end - p);
}

// Addresses print as their low 32 bits.
unsigned low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

vk_obj vk_add(vk_vm* vm, vk_obj a, vk_obj b) {
  if (numbers(a, b)) return vk_num(a.num() + b.num());
  if (a.tag() == VK_STRING && b.tag() == VK_STRING) return concat(vm, a, b);
  if (a.tag() == VK_LIST && b.tag() == VK_LIST) {
    vk_obj r = _vk_list_clone(vm, a);
    _vk_list_extend(vm, r.list(), b);
    return r;
  }
  vk_add_types(vm, a, b);
}

vk_obj vk_sub(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "-", a, b);
  return vk_num(a.num() - b.num());
}

vk_obj vk_mul(vk_vm* vm, vk_obj a, vk_obj b) {
  if (numbers(a, b)) return vk_num(a.num() * b.num());
  if (a.tag() == VK_STRING && b.tag() == VK_NUMBER) return repeat(vm, a, b.num());
  if (a.tag() == VK_NUMBER && b.tag() == VK_STRING) return repeat(vm, b, a.num());
  vk_mul_types(vm, a, b);
}

vk_obj vk_div(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "/", a, b);
  if (b.num() == 0) vk_zero_division(vm, a, b, VK_E_DIVISION_BY_ZERO, VK_E_FLOAT_DIVISION_BY_ZERO);
  return vk_num(a.num() / b.num());
}

vk_obj vk_pow(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "** or pow()", a, b);
  if (a.num() == 0 && b.num() < 0) vk_raise_error(vm, VK_E_ZERO_TO_NEGATIVE_POWER);
  return vk_num(std::pow(a.num(), b.num()));
}

vk_obj vk_mod(vk_vm* vm, vk_obj a, vk_obj b) {
  if (a.tag() == VK_STRING) vk_raise_error(vm, VK_E_STRING_FORMAT);
  if (!numbers(a, b)) vk_operand_types(vm, "%", a, b);
  int64_t x = i64(a);
  int64_t y = i64(b);
  if (y == 0) vk_zero_division(vm, a, b, VK_E_MODULO_BY_ZERO, VK_E_FLOAT_MODULO_BY_ZERO);
  // The most negative integer modulo -1 would trap in the hardware
  // division; every number modulo -1 is 0.
  if (y == -1) return vk_num(0);
  return vk_num(static_cast<double>(x % y));
}

vk_obj vk_lsh(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "<<", a, b);
  // Shifted as unsigned: bits leave at the top, negative operands included.
  auto bits = static_cast<uint64_t>(i64(a)) << (i64(b) & 63);
  return vk_num(static_cast<double>(static_cast<int64_t>(bits)));
}

vk_obj vk_rsh(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, ">>", a, b);
  return vk_num(static_cast<double>(i64(a) >> (i64(b) & 63)));
}

vk_obj vk_bitwise_and(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "&", a, b);
  return vk_num(static_cast<double>(i64(a) & i64(b)));
}

vk_obj vk_bitwise_or(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "|", a, b);
  return vk_num(static_cast<double>(i64(a) | i64(b)));
}

vk_obj vk_bitwise_xor(vk_vm* vm, vk_obj a, vk_obj b) {
  if (!numbers(a, b)) vk_operand_types(vm, "^", a, b);
  return vk_num(static_cast<double>(i64(a) ^ i64(b)));
}

vk_obj vk_bitwise_not(vk_vm* vm, vk_obj a) {
  if (a.tag() != VK_NUMBER) vk_raise_error(vm, VK_E_UNARY_TYPE, "~", vk_python_type(a));
  return vk_num(static_cast<double>(~i64(a)));
}

int vk_truth(vk_vm*, vk_obj v) {
  switch (v.tag()) {
    case VK_NONE: return 0;
    case VK_NUMBER: return v.num() != 0;
    case VK_STRING: return v.len() != 0;
    case VK_DICT: return v.dict()->len != 0;
    case VK_LIST: return v.list()->len != 0;
    default: return 1;
  }
}

int32_t vk_cmp(vk_vm* vm, vk_obj a, vk_obj b) {
  if (a.tag() != b.tag()) {
    // Tags of real values are 0 to 6; wider ones only saturate.
    int64_t d = static_cast<int64_t>(a.tag()) - b.tag();
    return d < INT32_MIN ? INT32_MIN : (d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d));
  }
  switch (a.tag()) {
    case VK_NONE: return 0;
    case VK_NUMBER: {
      double d = a.num() - b.num();
      return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    case VK_STRING: return compare_bytes(vm, a, b);
    case VK_DICT: return by_address(a.dict(), b.dict());
    case VK_LIST: return compare_lists(vm, a.list(), b.list());
    case VK_FNC: return by_address(a.fnc(), b.fnc());
    case VK_DATA: return by_address(vk_data_ptr(a), vk_data_ptr(b));
    // Only a tag no value has comes here: Python's name for it is object.
    default: vk_raise_error(vm, VK_E_NOT_COMPARABLE, "object", "object");
  }
}

vk_obj _vk_text_of(vk_vm* vm, vk_obj v) {
  switch (v.tag()) {
    case VK_STRING: return v;
    case VK_NUMBER: {
      double d = v.num();
      int64_t t = vk_to_i64(d);
      // The integer form only while t is exact: at 2^63 it saturates.
      if (d >= -0x1p63 && d < 0x1p63 &&
          std::fabs(d) - std::fabs(static_cast<double>(t)) < 0.000001) {
        return integer_text(vm, t);
      }
      // Every NaN prints alike, whatever its sign bit.
      if (std::isnan(d)) return vk_str_lit("nan");
      // Doubles this large are whole numbers: print them as such, with all
      // their digits (the integer form above would have saturated).
      if (std::isfinite(d) && std::fabs(d) >= 0x1p63) return vk_format(vm, "%.0f", d);
      return vk_format(vm, "%f", d);
    }
    case VK_NONE: return vk_str_lit("None");
    case VK_DICT: return vk_dict_text(vm, v);
    case VK_LIST: return vk_format(vm, "<list 0x%x>", low32(v.list()));
    case VK_FNC: return vk_format(vm, "<fnc 0x%x>", low32(v.fnc()));
    case VK_DATA: return vk_format(vm, "<data 0x%x>", low32(vk_data_ptr(v)));
    default: return vk_str_lit("<?>");
  }
}
