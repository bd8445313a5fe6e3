// Module math: the C library's functions on doubles, with the errors a
// Python programmer expects instead of a NaN or an infinity that would
// pass unnoticed: "math domain error" (ValueError) and "math range error"
// (OverflowError).
#include <cmath>
#include <numbers>

#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

double number_arg(vk_vm* vm) { return vk_next_typed(vm, VK_NUMBER).num(); }

[[noreturn]] void domain_error(vk_vm* vm, const char* who) {
  vk_raise(vm, vk_format(vm, "(math.%s) ValueError: math domain error", who));
}

[[noreturn]] void range_error(vk_vm* vm, const char* who) {
  vk_raise(vm, vk_format(vm, "(math.%s) OverflowError: math range error", who));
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
  if (den == 0) vk_raise_msg(vm, "(math.log) ZeroDivisionError: float division by zero");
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

vk_obj math_floor(vk_vm* vm) { return vk_num(std::floor(number_arg(vm))); }
vk_obj math_ceil(vk_vm* vm) { return vk_num(std::ceil(number_arg(vm))); }
vk_obj math_trunc(vk_vm* vm) { return vk_num(std::trunc(number_arg(vm))); }
vk_obj math_fabs(vk_vm* vm) { return vk_num(std::fabs(number_arg(vm))); }
vk_obj math_isnan(vk_vm* vm) { return vk_num(std::isnan(number_arg(vm)) ? 1 : 0); }
vk_obj math_isinf(vk_vm* vm) { return vk_num(std::isinf(number_arg(vm)) ? 1 : 0); }
vk_obj math_isfinite(vk_vm* vm) { return vk_num(std::isfinite(number_arg(vm)) ? 1 : 0); }

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
constexpr double radians_per_degree = std::numbers::pi / 180.0;

vk_obj math_degrees(vk_vm* vm) { return vk_num(number_arg(vm) * degrees_per_radian); }
vk_obj math_radians(vk_vm* vm) { return vk_num(number_arg(vm) * radians_per_degree); }

const vk_named_routine math_functions[] = {
    {"sqrt", math_sqrt},         {"exp", math_exp},         {"log", math_log},
    {"log2", math_log2},         {"log10", math_log10},     {"pow", math_pow},
    {"sin", math_sin},           {"cos", math_cos},         {"tan", math_tan},
    {"asin", math_asin},         {"acos", math_acos},       {"atan", math_atan},
    {"atan2", math_atan2},       {"hypot", math_hypot},     {"floor", math_floor},
    {"ceil", math_ceil},         {"trunc", math_trunc},     {"fabs", math_fabs},
    {"fmod", math_fmod},         {"isnan", math_isnan},     {"isinf", math_isinf},
    {"isfinite", math_isfinite}, {"degrees", math_degrees}, {"radians", math_radians},
};

const vk_module_constant math_constants[] = {
    {"pi", std::numbers::pi},
    {"e", std::numbers::e},
    {"inf", HUGE_VAL},
    {"nan", NAN},
};

}  // namespace

const vk_native_module vk_math_module = {"math", math_functions, math_constants};
