// Module math: the C library's functions on doubles, with the errors a
// Python programmer expects instead of a NaN or an infinity that would
// pass unnoticed: "math domain error" (ValueError) and "math range error"
// (OverflowError). The integer functions (factorial, comb, perm, gcd, lcm,
// isqrt, prod of whole numbers) work exactly, as Python's integers do, and
// round to a double once, at the end.
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

constexpr const char* INFINITY_TO_INTEGER =
    "(math.%s) OverflowError: cannot convert float infinity to integer";
constexpr const char* NAN_TO_INTEGER = "(math.%s) ValueError: cannot convert float NaN to integer";
constexpr const char* BEYOND_EXACT = "(math.%s) OverflowError: integer beyond 2**53";
constexpr const char* TOO_LARGE = "(math.%s) OverflowError: int too large to convert to float";
constexpr const char* FACTORIAL_NEGATIVE =
    "ValueError: factorial() not defined for negative values";
constexpr const char* NEGATIVE_N = "(math.%s) ValueError: n must be a non-negative integer";
constexpr const char* NEGATIVE_K = "(math.%s) ValueError: k must be a non-negative integer";
constexpr const char* ISQRT_NEGATIVE =
    "ValueError: isqrt() argument must be nonnegative";

double number_arg(vk_vm* vm) { return vk_next_typed(vm, VK_NUMBER).num(); }

[[noreturn]] void domain_error(vk_vm* vm, const char* who) {
  vk_raise_text(vm, vk_format(vm, "(math.%s) ValueError: math domain error", who));
}

[[noreturn]] void range_error(vk_vm* vm, const char* who) {
  vk_raise_text(vm, vk_format(vm, "(math.%s) OverflowError: math range error", who));
}

// What an infinite result of a finite argument means.
enum class infinite_result { overflow, domain };

// r = f(x) as the math functions check it: NaN from a number that is not
// NaN is outside the domain; infinite from a finite number is an overflow,
// or outside the domain where the function has a pole there (log(0)).
double checked(vk_vm* vm, const char* who, double x, double r, infinite_result inf) {
  if (std::isnan(r) && !std::isnan(x)) domain_error(vm, who);
  if (std::isinf(r) && std::isfinite(x)) {
    if (inf == infinite_result::overflow) range_error(vm, who);
    domain_error(vm, who);
  }
  return r;
}

// A function of one number checked as above.
template <double (*F)(double), infinite_result Inf>
vk_obj unary(vk_vm* vm, const char* who) {
  const double x = number_arg(vm);
  return vk_num(checked(vm, who, x, F(x), Inf));
}

// The overloads of <cmath> as plain functions of a double.
double c_sqrt(double x) { return std::sqrt(x); }
double c_exp(double x) { return std::exp(x); }
double c_log2(double x) { return std::log2(x); }
double c_log10(double x) { return std::log10(x); }
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_tan(double x) { return std::tan(x); }
double c_asin(double x) { return std::asin(x); }
double c_acos(double x) { return std::acos(x); }

constexpr auto overflow = infinite_result::overflow;
constexpr auto domain = infinite_result::domain;

vk_obj math_sqrt(vk_vm* vm) { return unary<c_sqrt, domain>(vm, "sqrt"); }
vk_obj math_exp(vk_vm* vm) { return unary<c_exp, overflow>(vm, "exp"); }
vk_obj math_log2(vk_vm* vm) { return unary<c_log2, domain>(vm, "log2"); }
vk_obj math_log10(vk_vm* vm) { return unary<c_log10, domain>(vm, "log10"); }
vk_obj math_sin(vk_vm* vm) { return unary<c_sin, domain>(vm, "sin"); }
vk_obj math_cos(vk_vm* vm) { return unary<c_cos, domain>(vm, "cos"); }
vk_obj math_tan(vk_vm* vm) { return unary<c_tan, domain>(vm, "tan"); }
vk_obj math_asin(vk_vm* vm) { return unary<c_asin, domain>(vm, "asin"); }
vk_obj math_acos(vk_vm* vm) { return unary<c_acos, domain>(vm, "acos"); }

// log(x) or log(x, base): each logarithm checked, then their quotient.
vk_obj math_log(vk_vm* vm) {
  const double x = number_arg(vm);
  const vk_obj base = vk_next_or(vm, vk_none);
  const double num = checked(vm, "log", x, std::log(x), domain);
  if (base.is(VK_NONE)) return vk_num(num);
  const double b = vk_type(vm, VK_NUMBER, base).num();
  const double den = checked(vm, "log", b, std::log(b), domain);
  if (den == 0) vk_raise_msg(vm, "ZeroDivisionError: float division by zero");
  return vk_num(num / den);
}

// Finite numbers only: the C library's results for infinities and NaN are
// the wanted ones and raise nothing.
vk_obj math_pow(vk_vm* vm) {
  const double x = number_arg(vm);
  const double y = number_arg(vm);
  const double r = std::pow(x, y);
  if (std::isfinite(x) && std::isfinite(y) && !std::isfinite(r)) {
    // NaN: a negative number to a fraction; infinite: zero to a negative
    // power, or an overflow.
    if (std::isnan(r) || x == 0) domain_error(vm, "pow");
    range_error(vm, "pow");
  }
  return vk_num(r);
}

vk_obj math_fmod(vk_vm* vm) {
  const double x = number_arg(vm);
  const double y = number_arg(vm);
  const double r = std::fmod(x, y);
  if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) domain_error(vm, "fmod");
  return vk_num(r);
}

vk_obj math_atan(vk_vm* vm) { return vk_num(std::atan(number_arg(vm))); }

double c_sinh(double x) { return std::sinh(x); }
double c_cosh(double x) { return std::cosh(x); }
double c_tanh(double x) { return std::tanh(x); }
double c_asinh(double x) { return std::asinh(x); }
double c_acosh(double x) { return std::acosh(x); }
double c_atanh(double x) { return std::atanh(x); }
double c_expm1(double x) { return std::expm1(x); }
double c_log1p(double x) { return std::log1p(x); }
double c_cbrt(double x) { return std::cbrt(x); }
double c_exp2(double x) { return std::exp2(x); }

vk_obj math_sinh(vk_vm* vm) { return unary<c_sinh, overflow>(vm, "sinh"); }
vk_obj math_cosh(vk_vm* vm) { return unary<c_cosh, overflow>(vm, "cosh"); }
vk_obj math_tanh(vk_vm* vm) { return unary<c_tanh, domain>(vm, "tanh"); }
vk_obj math_asinh(vk_vm* vm) { return unary<c_asinh, domain>(vm, "asinh"); }
vk_obj math_acosh(vk_vm* vm) { return unary<c_acosh, domain>(vm, "acosh"); }
vk_obj math_atanh(vk_vm* vm) { return unary<c_atanh, domain>(vm, "atanh"); }
vk_obj math_expm1(vk_vm* vm) { return unary<c_expm1, overflow>(vm, "expm1"); }
vk_obj math_log1p(vk_vm* vm) { return unary<c_log1p, domain>(vm, "log1p"); }
vk_obj math_cbrt(vk_vm* vm) { return unary<c_cbrt, domain>(vm, "cbrt"); }
vk_obj math_exp2(vk_vm* vm) { return unary<c_exp2, overflow>(vm, "exp2"); }

vk_obj math_copysign(vk_vm* vm) {
  const double x = number_arg(vm);
  return vk_num(std::copysign(x, number_arg(vm)));
}

// isclose(a, b) with Python's default tolerances (relative 1e-09, absolute
// 0): its rel_tol and abs_tol are keyword-only, and are not taken yet.
vk_obj math_isclose(vk_vm* vm) {
  vk_args_at_most(vm, "math.isclose", 2);
  const double a = number_arg(vm);
  const double b = number_arg(vm);
  constexpr double rel_tol = 1e-09;
  if (a == b) return vk_num(1);
  if (std::isinf(a) || std::isinf(b)) return vk_num(0);
  const double diff = std::fabs(b - a);
  return vk_num(diff <= std::fabs(rel_tol * b) || diff <= std::fabs(rel_tol * a) ? 1 : 0);
}

vk_obj math_atan2(vk_vm* vm) {
  const double y = number_arg(vm);
  return vk_num(std::atan2(y, number_arg(vm)));
}

// Any number of coordinates: hypot() is 0, hypot(x) is |x|, and each
// further coordinate is joined with the C library's hypot.
vk_obj math_hypot(vk_vm* vm) {
  double r = 0;
  VK_LOOP(vm, i, v) { r = std::hypot(r, vk_type(vm, VK_NUMBER, v).num()); }
  return vk_num(r);
}

// floor, ceil and trunc give Python's integers: an infinity or NaN has
// none, and a zero has no sign.
template <double (*F)(double)>
vk_obj to_integer(vk_vm* vm, const char* who) {
  const double x = number_arg(vm);
  if (std::isinf(x)) vk_raise_text(vm, vk_format(vm, INFINITY_TO_INTEGER, who));
  if (std::isnan(x)) vk_raise_text(vm, vk_format(vm, NAN_TO_INTEGER, who));
  return vk_num(F(x) + 0.0);
}

double c_floor(double x) { return std::floor(x); }
double c_ceil(double x) { return std::ceil(x); }
double c_trunc(double x) { return std::trunc(x); }

vk_obj math_floor(vk_vm* vm) { return to_integer<c_floor>(vm, "floor"); }
vk_obj math_ceil(vk_vm* vm) { return to_integer<c_ceil>(vm, "ceil"); }
vk_obj math_trunc(vk_vm* vm) { return to_integer<c_trunc>(vm, "trunc"); }
vk_obj math_fabs(vk_vm* vm) { return vk_num(std::fabs(number_arg(vm))); }
vk_obj math_isnan(vk_vm* vm) { return vk_num(std::isnan(number_arg(vm)) ? 1 : 0); }
vk_obj math_isinf(vk_vm* vm) { return vk_num(std::isinf(number_arg(vm)) ? 1 : 0); }
vk_obj math_isfinite(vk_vm* vm) { return vk_num(std::isfinite(number_arg(vm)) ? 1 : 0); }

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
constexpr double radians_per_degree = std::numbers::pi / 180.0;

vk_obj math_degrees(vk_vm* vm) { return vk_num(number_arg(vm) * degrees_per_radian); }
vk_obj math_radians(vk_vm* vm) { return vk_num(number_arg(vm) * radians_per_degree); }

// A whole number of any size: 32-bit words, least significant first, times
// 2**shift. Python's integer results are exact; this keeps them so until
// the one rounding to a double.
class exact_integer {
 public:
  explicit exact_integer(uint64_t v) {
    for (; v != 0; v >>= 32) words_.push_back(static_cast<uint32_t>(v));
  }
  bool is_zero() const { return words_.empty(); }
  int64_t bits() const {
    if (words_.empty()) return 0;
    return static_cast<int64_t>(words_.size() - 1) * 32 + std::bit_width(words_.back()) + shift_;
  }
  void times(uint64_t m) {
    unsigned __int128 carry = 0;
    for (uint32_t& w : words_) {
      carry += static_cast<unsigned __int128>(w) * m;
      w = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    for (; carry != 0; carry >>= 32) words_.push_back(static_cast<uint32_t>(carry));
    if (m == 0) words_.clear();
  }
  // A whole double: its odd part times its power of two.
  void times_whole(double x) {
    if (x == 0) {
      words_.clear();
      return;
    }
    int e;
    const double f = std::frexp(std::fabs(x), &e);
    uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
    e -= 53;
    const int tz = std::countr_zero(m);
    times(m >> tz);
    shift_ += e + tz;
  }
  // Divides by d > 0 (the words only) and gives the remainder.
  uint64_t divide(uint64_t d) {
    unsigned __int128 rest = 0;
    for (size_t i = words_.size(); i-- > 0;) {
      rest = rest << 32 | words_[i];
      words_[i] = static_cast<uint32_t>(rest / d);
      rest %= d;
    }
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
    return static_cast<uint64_t>(rest);
  }
  // The remainder of the words by d > 0, leaving them as they are.
  uint64_t remainder(uint64_t d) const {
    unsigned __int128 rest = 0;
    for (size_t i = words_.size(); i-- > 0;) rest = (rest << 32 | words_[i]) % d;
    return static_cast<uint64_t>(rest);
  }
  // Rounded to the nearest double, ties to even; infinite when too large.
  // The top 64 bits round as the whole number does once any bit below
  // them is kept as their lowest.
  double to_double() const {
    if (words_.empty()) return 0;
    const int64_t n = static_cast<int64_t>(words_.size() - 1) * 32 + std::bit_width(words_.back());
    const int64_t lowest = n > 64 ? n - 64 : 0;
    const auto at = static_cast<size_t>(lowest / 32);
    const auto off = static_cast<int>(lowest % 32);
    unsigned __int128 window = 0;
    for (size_t i = 0; i < 3 && at + i < words_.size(); i++) {
      window |= static_cast<unsigned __int128>(words_[at + i]) << (32 * i);
    }
    auto top = static_cast<uint64_t>(window >> off);
    bool sticky = off > 0 && (words_[at] & ((uint32_t{1} << off) - 1)) != 0;
    for (size_t i = 0; i < at && !sticky; i++) sticky = words_[i] != 0;
    if (sticky) top |= 1;
    return std::ldexp(static_cast<double>(top), static_cast<int>(lowest + shift_));
  }

 private:
  std::vector<uint32_t> words_;
  int64_t shift_ = 0;
};

// The greatest common divisor of a and b, Euclid's.
uint64_t gcd_of(uint64_t a, uint64_t b) {
  while (b != 0) {
    const uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// A double's worth of exponent: beyond it any integer overflows.
constexpr int64_t DOUBLE_BITS = 1024;
constexpr double EXACT_LIMIT = 0x1p53;

// An integer argument of magnitude up to 2**53, where doubles hold every
// integer.
double exact_arg(vk_vm* vm, const char* who, vk_obj v) {
  const double x = vk_whole_value(vm, (std::string("math.") + who).c_str(), v);
  if (std::fabs(x) > EXACT_LIMIT) vk_raise_text(vm, vk_format(vm, BEYOND_EXACT, who));
  return x;
}

vk_obj exact_result(vk_vm* vm, const char* who, const exact_integer& r, bool negative) {
  const double d = r.to_double();
  if (std::isinf(d)) vk_raise_text(vm, vk_format(vm, TOO_LARGE, who));
  return vk_num(negative ? -d : d);
}

// n * (n - 1) * ... * (n - k + 1), exactly; past a double's range the
// product can only grow, so the count stops there.
vk_obj falling_product(vk_vm* vm, const char* who, uint64_t n, uint64_t k) {
  exact_integer r(1);
  for (uint64_t i = 0; i < k && r.bits() <= DOUBLE_BITS; i++) r.times(n - i);
  return exact_result(vm, who, r, false);
}

vk_obj math_factorial(vk_vm* vm) {
  vk_args_at_most(vm, "math.factorial", 1);
  const double n = exact_arg(vm, "factorial", vk_next_param(vm));
  if (n < 0) vk_raise_msg(vm, FACTORIAL_NEGATIVE);
  const auto count = static_cast<uint64_t>(n);
  return falling_product(vm, "factorial", count, count);
}

// perm(n) is n!, perm(n, k) n! / (n - k)!; 0 when k > n.
vk_obj math_perm(vk_vm* vm) {
  vk_args_at_most(vm, "math.perm", 2);
  const double n = exact_arg(vm, "perm", vk_next_param(vm));
  const vk_obj k_arg = vk_next_or(vm, vk_none);
  const double k = k_arg.is(VK_NONE) ? n : exact_arg(vm, "perm", k_arg);
  if (n < 0) vk_raise_text(vm, vk_format(vm, NEGATIVE_N, "perm"));
  if (k < 0) vk_raise_text(vm, vk_format(vm, NEGATIVE_K, "perm"));
  if (k > n) return vk_num(0);
  return falling_product(vm, "perm", static_cast<uint64_t>(n), static_cast<uint64_t>(k));
}

// comb(n, k): C(n - k + i, i) for i up to k, each step exact, with k the
// smaller of k and n - k. The steps only grow, so they stop past a
// double's range.
vk_obj math_comb(vk_vm* vm) {
  vk_args_at_most(vm, "math.comb", 2);
  const double n = exact_arg(vm, "comb", vk_next_param(vm));
  const double k_arg = exact_arg(vm, "comb", vk_next_param(vm));
  if (n < 0) vk_raise_text(vm, vk_format(vm, NEGATIVE_N, "comb"));
  if (k_arg < 0) vk_raise_text(vm, vk_format(vm, NEGATIVE_K, "comb"));
  if (k_arg > n) return vk_num(0);
  const auto total = static_cast<uint64_t>(n);
  const uint64_t k = std::min(static_cast<uint64_t>(k_arg), total - static_cast<uint64_t>(k_arg));
  exact_integer r(1);
  for (uint64_t i = 1; i <= k && r.bits() <= DOUBLE_BITS; i++) {
    r.times(total - k + i);
    r.divide(i);
  }
  return exact_result(vm, "comb", r, false);
}

// gcd() is 0; the magnitudes of any number of integers.
vk_obj math_gcd(vk_vm* vm) {
  uint64_t g = 0;
  VK_LOOP(vm, i, v) { g = gcd_of(g, static_cast<uint64_t>(std::fabs(exact_arg(vm, "gcd", v)))); }
  return vk_num(static_cast<double>(g));
}

// lcm() is 1; any zero makes 0. The running multiple is exact.
vk_obj math_lcm(vk_vm* vm) {
  exact_integer r(1);
  VK_LOOP(vm, i, v) {
    const auto b = static_cast<uint64_t>(std::fabs(exact_arg(vm, "lcm", v)));
    if (b == 0 || r.is_zero()) {
      r.times(0);
      continue;
    }
    if (r.bits() > DOUBLE_BITS) continue;
    r.times(b / gcd_of(b, r.remainder(b)));
  }
  return exact_result(vm, "lcm", r, false);
}

// The integer square root: floor(sqrt(n)), exact.
vk_obj math_isqrt(vk_vm* vm) {
  vk_args_at_most(vm, "math.isqrt", 1);
  const double n = exact_arg(vm, "isqrt", vk_next_param(vm));
  if (n < 0) vk_raise_msg(vm, ISQRT_NEGATIVE);
  const auto x = static_cast<uint64_t>(n);
  auto r = static_cast<uint64_t>(std::sqrt(n));
  while (r * r > x) r--;
  while ((r + 1) * (r + 1) <= x) r++;
  return vk_num(static_cast<double>(r));
}

// prod(xs): whole numbers multiply exactly, as Python's integers do; from
// the first fraction on, the product is a double, as Python's becomes a
// float. Its start is keyword-only, and not taken yet.
vk_obj math_prod(vk_vm* vm) {
  vk_args_at_most(vm, "math.prod", 1);
  const vk_obj xs = vk_next_typed(vm, VK_LIST);
  exact_integer whole(1);
  bool negative = false;
  bool fraction = false;
  double r = 1;
  vk_work_meter work(vm);
  const _vk_list* items = xs.list();
  for (int32_t i = 0; i < items->len; i++) {
    const double x = vk_type(vm, VK_NUMBER, items->items[i]).num();
    work.items(1);
    if (!fraction && std::isfinite(x) && std::trunc(x) == x) {
      negative = negative != std::signbit(x);
      // Past a double's range only a zero can bring the product back.
      if (whole.bits() <= DOUBLE_BITS || x == 0) whole.times_whole(x);
      continue;
    }
    if (!fraction) {
      fraction = true;
      r = exact_result(vm, "prod", whole, negative).num();
    }
    r *= x;
  }
  work.charge();
  if (fraction) return vk_num(r);
  return exact_result(vm, "prod", whole, negative && !whole.is_zero());
}

const vk_named_routine math_functions[] = {
    {"sqrt", math_sqrt},         {"exp", math_exp},         {"log", math_log},
    {"log2", math_log2},         {"log10", math_log10},     {"pow", math_pow},
    {"sin", math_sin},           {"cos", math_cos},         {"tan", math_tan},
    {"asin", math_asin},         {"acos", math_acos},       {"atan", math_atan},
    {"atan2", math_atan2},       {"hypot", math_hypot},     {"floor", math_floor},
    {"ceil", math_ceil},         {"trunc", math_trunc},     {"fabs", math_fabs},
    {"fmod", math_fmod},         {"isnan", math_isnan},     {"isinf", math_isinf},
    {"isfinite", math_isfinite}, {"degrees", math_degrees}, {"radians", math_radians},
    {"sinh", math_sinh},         {"cosh", math_cosh},       {"tanh", math_tanh},
    {"asinh", math_asinh},       {"acosh", math_acosh},     {"atanh", math_atanh},
    {"expm1", math_expm1},       {"log1p", math_log1p},     {"cbrt", math_cbrt},
    {"exp2", math_exp2},         {"copysign", math_copysign}, {"isclose", math_isclose},
    {"factorial", math_factorial}, {"perm", math_perm},     {"comb", math_comb},
    {"gcd", math_gcd},           {"lcm", math_lcm},         {"isqrt", math_isqrt},
    {"prod", math_prod},
};

const vk_module_constant math_constants[] = {
    {"pi", std::numbers::pi},
    {"e", std::numbers::e},
    {"tau", 2 * std::numbers::pi},
    {"inf", HUGE_VAL},
    {"nan", NAN},
};

}  // namespace

const vk_native_module vk_math_module = {"math", math_functions, math_constants};
