// int and float as Python's: a number, or a text Python reads as one, or
// the error Python raises (number, velkor's own lenient reading, is in
// builtins/core.cpp).
#include <cmath>
#include <cstdlib>
#include <string>

#include "builtins/builtins.h"
#include "builtins/repr.h"
#include "runtime/function.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text without the blanks around it.
std::string trimmed(const vk_obj& s) {
  const char* p = s.text();
  int32_t a = 0, b = s.len();
  while (a < b && blank(p[a])) a++;
  while (b > a && blank(p[b - 1])) b--;
  return std::string(p + a, static_cast<size_t>(b - a));
}

// The value of c as a digit of bases up to 36; 36 for what is no digit.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// Digits of base from t[i] to the end, an underscore allowed before each
// (after a digit, or first when `lead`); their value in *out, rounded once
// past 2^53. False when the text is not that.
bool read_digits(const std::string& t, size_t i, int base, bool lead, double* out) {
  double v = 0;
  bool any = false;
  for (; i < t.size(); i++) {
    if (t[i] == '_' && (any || lead) && i + 1 < t.size() && digit_value(t[i + 1]) < base) continue;
    const int d = digit_value(t[i]);
    if (d >= base) return false;
    v = v * base + d;
    any = true;
  }
  *out = v;
  return any;
}

// Python's int() of a trimmed text in base (0: the prefix decides, as in
// code, and a decimal has no leading zero unless it is zero).
bool read_int(const std::string& t, int base, double* out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int b = base == 0 ? 10 : base;
  bool prefix = false;
  if (i + 1 < t.size() && t[i] == '0') {
    const char p = static_cast<char>(t[i + 1] | 0x20);
    const int named = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 0;
    if (named && (base == 0 || base == named)) {
      b = named;
      prefix = true;
      i += 2;
    }
  }
  double v;
  if (!read_digits(t, i, b, prefix, &v)) return false;
  if (base == 0 && !prefix && t[i] == '0' && v != 0) return false;
  *out = negative ? -v : v;
  return true;
}

// Python's float() of a trimmed text: decimal digits with a point and an
// exponent, underscores between digits, or inf, infinity and nan in any
// case, each with a sign.
bool read_float(const std::string& t, double* out) {
  size_t i = 0;
  std::string clean;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) clean += t[i++];
  std::string word;
  for (size_t j = i; j < t.size(); j++) word += static_cast<char>(t[j] | 0x20);
  if (word == "inf" || word == "infinity" || word == "nan") {
    *out = std::strtod((clean + word).c_str(), nullptr);
    return true;
  }
  bool mantissa = false, point = false;
  for (; i < t.size() && (is_digit(t[i]) || t[i] == '.' || t[i] == '_'); i++) {
    if (t[i] == '_') {
      if (!(i > 0 && is_digit(t[i - 1]) && i + 1 < t.size() && is_digit(t[i + 1]))) return false;
      continue;
    }
    if (t[i] == '.') {
      if (point) return false;
      point = true;
    } else {
      mantissa = true;
    }
    clean += t[i];
  }
  if (!mantissa) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    clean += 'e';
    i++;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) clean += t[i++];
    bool exponent = false;
    for (; i < t.size() && (is_digit(t[i]) || t[i] == '_'); i++) {
      if (t[i] == '_') {
        if (!(exponent && i + 1 < t.size() && is_digit(t[i + 1]))) return false;
        continue;
      }
      exponent = true;
      clean += t[i];
    }
    if (!exponent) return false;
  }
  if (i != t.size()) return false;
  *out = std::strtod(clean.c_str(), nullptr);
  return true;
}

}  // namespace

vk_obj vk_int(vk_vm* vm) {
  const bool has_base = vm->params.list()->len >= 2;
  const vk_obj v = vk_next_param(vm);
  int base = 10;
  if (has_base) {
    const double b = vk_next_typed(vm, VK_NUMBER).num();
    if (!v.is(VK_STRING)) vk_raise_error(vm, VK_E_INT_NON_STRING_BASE);
    if (b != 0 && !(b >= 2 && b <= 36)) vk_raise_error(vm, VK_E_INT_BASE);
    base = static_cast<int>(b);
  }
  if (v.is(VK_NUMBER)) {
    const double x = v.num();
    if (std::isinf(x)) vk_raise_error(vm, VK_E_INFINITY_TO_INT);
    if (std::isnan(x)) vk_raise_error(vm, VK_E_NAN_TO_INT);
    return vk_num(std::trunc(x));
  }
  if (!v.is(VK_STRING)) vk_raise_error(vm, VK_E_INT_ARGUMENT, vk_python_type(v));
  double x;
  if (!read_int(trimmed(v), base, &x)) {
    vk_raise_error(vm, VK_E_INT_LITERAL, base, vk_repr_text(v).c_str());
  }
  return vk_num(x);
}

vk_obj vk_float(vk_vm* vm) {
  const int32_t n = vm->params.list()->len;
  if (n > 1) vk_raise_error(vm, VK_E_FLOAT_ARGUMENTS, n);
  if (n == 0) return vk_num(0);
  const vk_obj v = vk_next_param(vm);
  if (v.is(VK_NUMBER)) return v;
  if (!v.is(VK_STRING)) vk_raise_error(vm, VK_E_FLOAT_ARGUMENT, vk_python_type(v));
  double x;
  if (!read_float(trimmed(v), &x)) vk_raise_error(vm, VK_E_FLOAT_LITERAL, vk_repr_text(v).c_str());
  return vk_num(x);
}
