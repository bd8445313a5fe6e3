// Module json: Python's dumps, loads, dump and load over velkor's values.
// Strings are text in UTF-8: dumps escapes every character outside
// printable ASCII as Python's ensure_ascii does, and both refuse bytes that
// are not UTF-8 with Python's UnicodeDecodeError. Numbers are doubles: a
// whole one is written as Python writes an int, another as its shortest
// repr; true and false load as 1 and 0, velkor's yes and no.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "builtins/utf8.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/exception.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/call.h"

namespace {

constexpr const char* NOT_SERIALIZABLE = "TypeError: Object of type %s is not JSON serializable";
constexpr const char* BAD_KEY =
    "TypeError: keys must be str, int, float, bool or None, not %s";
constexpr const char* CIRCULAR = "ValueError: Circular reference detected";
constexpr const char* ENCODE_DEPTH =
    "RecursionError: maximum recursion depth exceeded while encoding a JSON object";
constexpr const char* NOT_TEXT =
    "TypeError: the JSON object must be str, bytes or bytearray, not %s";
constexpr const char* DECODE_ERROR = "json.decoder.JSONDecodeError: %s: line %ld column %ld (char %ld)";
constexpr const char* DECODE_DEPTH =
    "RecursionError: maximum recursion depth exceeded while decoding a JSON %s from "
    "a unicode string";
constexpr const char* INT_TOO_LARGE = "OverflowError: int too large to convert to float";

constexpr const char* EXPECTING_VALUE = "Expecting value";
constexpr const char* EXPECTING_NAME = "Expecting property name enclosed in double quotes";
constexpr const char* EXPECTING_COLON = "Expecting ':' delimiter";
constexpr const char* EXPECTING_COMMA = "Expecting ',' delimiter";
constexpr const char* UNTERMINATED = "Unterminated string starting at";
constexpr const char* CONTROL_CHARACTER = "Invalid control character at";
constexpr const char* BAD_ESCAPE = "Invalid \\escape";
constexpr const char* BAD_UNICODE_ESCAPE = "Invalid \\uXXXX escape";
constexpr const char* EXTRA_DATA = "Extra data";
constexpr const char* BOM = "Unexpected UTF-8 BOM (decode using utf-8-sig)";

// Containers nest this deep at most, in both directions: Python's own
// recursion limit.
constexpr int32_t MAX_DEPTH = 1000;

// The separators between items and between a key and its value: Python's
// defaults, which its separators argument (keyword-only) would change.
struct encoder_options {
  const char* item_separator = ", ";
  const char* key_separator = ": ";
};

// A number as Python writes it: a whole one as an int, any other as the
// shortest text that reads back the same, in repr's layout.
void put_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "Infinity" : "-Infinity";
    return;
  }
  char buf[400];
  if (std::trunc(x) == x) {
    // int(-0.0) is 0.
    const int n = std::snprintf(buf, sizeof buf, "%.0f", x == 0 ? 0.0 : x);
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  // Shortest digits in scientific form, then laid out as repr does:
  // positional from 1e-4 up to 1e16, else with an exponent of two digits
  // or more.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string sci(buf, r.ptr);
  const size_t e_at = sci.find('e');
  const int exp = std::atoi(sci.c_str() + e_at + 1);
  std::string digits;
  for (size_t i = 0; i < e_at; i++) {
    if (sci[i] >= '0' && sci[i] <= '9') digits += sci[i];
  }
  if (x < 0) out += '-';
  if (exp < -4 || exp >= 16) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    std::snprintf(buf, sizeof buf, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    out += buf;
  } else if (exp < 0) {
    out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(exp) + 1 - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<size_t>(exp) + 1) + "." + digits.substr(static_cast<size_t>(exp) + 1);
  }
}

void put_escape(std::string& out, int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(code));
  out += buf;
}

// A string between quotes, escaped as ensure_ascii escapes it.
void put_string(vk_vm* vm, std::string& out, const vk_obj& s) {
  const char* p = s.text();
  const int64_t n = s.len();
  out += '"';
  for (int64_t i = 0; i < n;) {
    const vk_utf8_char c = vk_utf8_next(p + i, n - i);
    if (c.fault != VK_UTF8_OK) vk_utf8_raise(vm, "json.dumps", c, i);
    i += c.len;
    switch (c.code) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      default: break;
    }
    if (c.code >= 0x20 && c.code < 0x7f) {
      out += static_cast<char>(c.code);
    } else if (c.code < 0x10000) {
      put_escape(out, c.code);
    } else {
      const int32_t v = c.code - 0x10000;
      put_escape(out, 0xd800 | v >> 10);
      put_escape(out, 0xdc00 | (v & 0x3ff));
    }
  }
  out += '"';
}

// Python's name for what cannot be written: a class's own name for its
// instances.
std::string type_name(vk_vm* vm, const vk_obj& v) {
  if (v.is(VK_DICT)) {
    const vk_obj klass = v.dict()->meta;
    vk_obj name;
    if (klass.is(VK_DICT) && vk_try_get(vm, &name, klass, vk_str_lit("__name__")) &&
        name.is(VK_STRING)) {
      return std::string(name.text(), static_cast<size_t>(name.len()));
    }
    return "object";
  }
  return v.is(VK_DATA) ? "data" : vk_python_type(v);
}

class encoder {
 public:
  encoder(vk_vm* vm, const encoder_options& options) : vm_(vm), options_(options), work_(vm) {}

  void value(const vk_obj& v) {
    switch (v.tag()) {
      case VK_NONE: out_ += "null"; break;
      case VK_NUMBER: put_number(out_, v.num()); break;
      case VK_STRING: put_string(vm_, out_, v); break;
      case VK_LIST: container(v, v.list()); break;
      case VK_DICT:
        // A dictionary with a class, or an object, is an instance.
        if (v.kind() == VK_DICT_OBJECT || v.dict()->meta.is(VK_DICT)) refuse(v);
        container(v, v.dict());
        break;
      default: refuse(v);
    }
    if (out_.size() > INT32_MAX) vk_str_too_long(vm_);
  }
  const std::string& text() const { return out_; }

 private:
  [[noreturn]] void refuse(const vk_obj& v) {
    vk_raise_text(vm_, vk_format(vm_, NOT_SERIALIZABLE, type_name(vm_, v).c_str()));
  }

  // Enters a container on the way down, refusing a cycle and a depth past
  // the limit.
  void enter(const void* part) {
    for (const void* p : path_) {
      if (p == part) vk_raise_msg(vm_, CIRCULAR);
    }
    if (path_.size() >= MAX_DEPTH) vk_raise_msg(vm_, ENCODE_DEPTH);
    path_.push_back(part);
  }

  void container(const vk_obj&, _vk_list* list) {
    enter(list);
    out_ += '[';
    for (int32_t i = 0; i < list->len; i++) {
      if (i > 0) out_ += options_.item_separator;
      value(list->items[i]);
      work_.items(1);
    }
    out_ += ']';
    path_.pop_back();
  }

  void container(const vk_obj&, _vk_dict* dict) {
    enter(dict);
    out_ += '{';
    bool first = true;
    for (int32_t e = _vk_dict_next(dict, 0); e >= 0; e = _vk_dict_next(dict, e + 1)) {
      const _vk_entry entry = dict->entries[e];
      if (!first) out_ += options_.item_separator;
      first = false;
      key(entry.key);
      out_ += options_.key_separator;
      value(entry.value);
      work_.items(2);
    }
    out_ += '}';
    path_.pop_back();
  }

  // Keys become strings: numbers as they are written, None as null.
  void key(const vk_obj& k) {
    if (k.is(VK_STRING)) {
      put_string(vm_, out_, k);
    } else if (k.is(VK_NUMBER) || k.is(VK_NONE)) {
      out_ += '"';
      if (k.is(VK_NONE)) {
        out_ += "null";
      } else {
        put_number(out_, k.num());
      }
      out_ += '"';
    } else {
      vk_raise_text(vm_, vk_format(vm_, BAD_KEY, vk_python_type(k)));
    }
  }

  vk_vm* vm_;
  const encoder_options& options_;
  vk_work_meter work_;
  std::string out_;
  std::vector<const void*> path_;
};

vk_obj dumps_value(vk_vm* vm, const vk_obj& v) {
  const encoder_options options;
  encoder e(vm, options);
  e.value(v);
  vk_charge_bytes(vm, static_cast<int64_t>(e.text().size()));
  return vk_str_copy(vm, e.text().data(), static_cast<int64_t>(e.text().size()));
}

class decoder {
 public:
  decoder(vk_vm* vm, const vk_obj& s) : vm_(vm), s_(s.text()), n_(s.len()), work_(vm) {}

  vk_obj document() {
    // The text is decoded whole first, as Python decodes bytes.
    for (int64_t i = 0; i < n_;) {
      const vk_utf8_char c = vk_utf8_next(s_ + i, n_ - i);
      if (c.fault != VK_UTF8_OK) vk_utf8_raise(vm_, "json.loads", c, i);
      i += c.len;
    }
    vk_charge_bytes(vm_, n_);
    if (n_ >= 3 && std::memcmp(s_, "\xef\xbb\xbf", 3) == 0) fail(BOM, 0);
    skip_space();
    vk_obj v = value(0);
    vk_pin keep(vm_, v);
    skip_space();
    if (at_ != n_) fail(EXTRA_DATA, at_);
    work_.charge();
    return v;
  }

 private:
  // Python's message with its line, column and character: positions count
  // characters, not bytes.
  [[noreturn]] void fail(const char* what, int64_t pos) {
    long line = 1;
    long column = 1;
    long chars = 0;
    for (int64_t i = 0; i < pos; i++) {
      if ((s_[i] & 0xc0) == 0x80) continue;
      chars++;
      column++;
      if (s_[i] == '\n') {
        line++;
        column = 1;
      }
    }
    vk_raise_text(vm_, vk_format(vm_, DECODE_ERROR, what, line, column, chars));
  }

  void skip_space() {
    while (at_ < n_ && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      at_++;
    }
  }
  bool next_is(const char* word) {
    const auto len = static_cast<int64_t>(std::strlen(word));
    if (n_ - at_ < len || std::memcmp(s_ + at_, word, static_cast<size_t>(len)) != 0) return false;
    at_ += len;
    return true;
  }
  char peek() const { return at_ < n_ ? s_[at_] : '\0'; }

  vk_obj value(int32_t depth) {
    const char c = peek();
    if (at_ < n_) {
      if (c == '"') return string();
      if (c == '[') return array(depth);
      if (c == '{') return object(depth);
      if (next_is("null")) return vk_none;
      if (next_is("true")) return vk_num(1);
      if (next_is("false")) return vk_num(0);
      if (next_is("NaN")) return vk_num(NAN);
      if (next_is("Infinity")) return vk_num(HUGE_VAL);
      if (next_is("-Infinity")) return vk_num(-HUGE_VAL);
      if (c == '-' || (c >= '0' && c <= '9')) {
        const vk_obj n = number();
        if (!n.is(VK_NONE)) return n;
      }
    }
    fail(EXPECTING_VALUE, at_);
  }

  bool digit_at(int64_t i) const { return i < n_ && s_[i] >= '0' && s_[i] <= '9'; }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?, or None without one.
  vk_obj number() {
    int64_t i = at_;
    if (s_[i] == '-') i++;
    if (!digit_at(i)) return vk_none;
    if (s_[i] == '0') {
      i++;
    } else {
      while (digit_at(i)) i++;
    }
    bool integer = true;
    if (i + 1 < n_ && s_[i] == '.' && digit_at(i + 1)) {
      integer = false;
      for (i++; digit_at(i);) i++;
    }
    if (i < n_ && (s_[i] == 'e' || s_[i] == 'E')) {
      int64_t j = i + 1;
      if (j < n_ && (s_[j] == '-' || s_[j] == '+')) j++;
      if (digit_at(j)) {
        integer = false;
        for (i = j; digit_at(i);) i++;
      }
    }
    const std::string text(s_ + at_, static_cast<size_t>(i - at_));
    at_ = i;
    const double x = std::strtod(text.c_str(), nullptr);
    // Python's int has no limit; velkor's numbers stop at a double's range.
    if (integer && std::isinf(x)) vk_raise_msg(vm_, INT_TOO_LARGE);
    return vk_num(integer && x == 0 ? 0.0 : x);
  }

  int32_t hex4(int64_t i) const {
    if (n_ - i < 4) return -1;
    int32_t v = 0;
    for (int64_t k = i; k < i + 4; k++) {
      const char c = s_[k];
      int32_t d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return -1;
      }
      v = v * 16 + d;
    }
    return v;
  }

  vk_obj string() {
    const int64_t begin = at_++;
    std::string out;
    for (;;) {
      const int64_t start = at_;
      while (at_ < n_ && s_[at_] != '"' && s_[at_] != '\\' &&
             static_cast<unsigned char>(s_[at_]) >= 0x20) {
        at_++;
      }
      out.append(s_ + start, static_cast<size_t>(at_ - start));
      if (at_ >= n_) fail(UNTERMINATED, begin);
      const char c = s_[at_];
      if (c == '"') break;
      if (c != '\\') fail(CONTROL_CHARACTER, at_);
      if (++at_ >= n_) fail(UNTERMINATED, begin);
      const char e = s_[at_];
      static const char plain[] = "\"\\/bfnrt";
      static const char meant[] = "\"\\/\b\f\n\r\t";
      if (e != 'u') {
        const char* k = std::strchr(plain, e);
        if (!k || e == '\0') fail(BAD_ESCAPE, at_ - 1);
        out += meant[k - plain];
        at_++;
        continue;
      }
      int32_t code = hex4(at_ + 1);
      if (code < 0) fail(BAD_UNICODE_ESCAPE, at_);
      at_ += 5;
      // A high surrogate and a low one escaped after it make one character.
      if (code >= 0xd800 && code <= 0xdbff && n_ - at_ >= 2 && s_[at_] == '\\' &&
          s_[at_ + 1] == 'u') {
        const int32_t low = hex4(at_ + 2);
        if (low < 0) fail(BAD_UNICODE_ESCAPE, at_ + 1);
        if (low >= 0xdc00 && low <= 0xdfff) {
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          at_ += 6;
        }
      }
      vk_utf8_put(out, code);
    }
    at_++;
    work_.bytes(static_cast<int64_t>(out.size()));
    return vk_str_copy(vm_, out.data(), static_cast<int64_t>(out.size()));
  }

  vk_obj array(int32_t depth) {
    if (depth >= MAX_DEPTH) vk_raise_text(vm_, vk_format(vm_, DECODE_DEPTH, "array"));
    at_++;
    vk_obj list = vk_list_new(vm_);
    vk_pin keep(vm_, list);
    skip_space();
    if (peek() == ']' && at_ < n_) {
      at_++;
      return list;
    }
    for (;;) {
      _vk_list_push(vm_, list.list(), value(depth + 1));
      work_.items(1);
      skip_space();
      if (at_ < n_ && s_[at_] == ']') break;
      if (at_ >= n_ || s_[at_] != ',') fail(EXPECTING_COMMA, at_);
      at_++;
      skip_space();
    }
    at_++;
    return list;
  }

  vk_obj object(int32_t depth) {
    if (depth >= MAX_DEPTH) vk_raise_text(vm_, vk_format(vm_, DECODE_DEPTH, "object"));
    at_++;
    vk_obj dict = vk_dict_new(vm_);
    vk_pin keep(vm_, dict);
    skip_space();
    if (peek() == '}' && at_ < n_) {
      at_++;
      return dict;
    }
    for (;;) {
      if (peek() != '"' || at_ >= n_) fail(EXPECTING_NAME, at_);
      const vk_obj key = string();
      vk_pin keep_key(vm_, key);
      skip_space();
      if (peek() != ':' || at_ >= n_) fail(EXPECTING_COLON, at_);
      at_++;
      skip_space();
      vk_set(vm_, dict, key, value(depth + 1));
      work_.items(2);
      skip_space();
      if (at_ < n_ && s_[at_] == '}') break;
      if (at_ >= n_ || s_[at_] != ',') fail(EXPECTING_COMMA, at_);
      at_++;
      skip_space();
    }
    at_++;
    return dict;
  }

  vk_vm* vm_;
  const char* s_;
  int64_t n_;
  int64_t at_ = 0;
  vk_work_meter work_;
};

vk_obj loads_text(vk_vm* vm, const vk_obj& s) {
  if (!s.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, NOT_TEXT, vk_python_type(s)));
  vk_pin keep(vm, s);
  decoder d(vm, s);
  return d.document();
}

// The method `name` of a file object (or anything with one), called with
// the arguments.
vk_obj call_method(vk_vm* vm, const vk_obj& self, const char* name, int32_t n, const vk_obj* args) {
  const vk_obj method = vk_get(vm, self, vk_str_lit(name));
  vk_pin keep(vm, method);
  const vk_obj list = vk_list_from(vm, n, args);
  vk_pin keep_list(vm, list);
  return vk_call(vm, method, list);
}

// dumps(obj): the options Python gives as keywords (indent, sort_keys,
// separators, ...) are keyword-only, and not taken yet.
vk_obj json_dumps(vk_vm* vm) {
  vk_args_at_most(vm, "json.dumps", 1);
  return dumps_value(vm, vk_next_param(vm));
}

vk_obj json_loads(vk_vm* vm) {
  vk_args_at_most(vm, "json.loads", 1);
  return loads_text(vm, vk_next_param(vm));
}

// dump(obj, file): file.write of the text dumps gives.
vk_obj json_dump(vk_vm* vm) {
  vk_args_at_most(vm, "json.dump", 2);
  const vk_obj v = vk_next_param(vm);
  const vk_obj file = vk_next_param(vm);
  vk_pin keep_file(vm, file);
  const vk_obj text = dumps_value(vm, v);
  vk_pin keep_text(vm, text);
  call_method(vm, file, "write", 1, &text);
  return vk_none;
}

// load(file): loads of what file.read() gives.
vk_obj json_load(vk_vm* vm) {
  vk_args_at_most(vm, "json.load", 1);
  const vk_obj file = vk_next_param(vm);
  vk_pin keep(vm, file);
  return loads_text(vm, call_method(vm, file, "read", 0, nullptr));
}

const vk_named_routine json_functions[] = {
    {"dumps", json_dumps},
    {"loads", json_loads},
    {"dump", json_dump},
    {"load", json_load},
};

}  // namespace

namespace {

// The decoder's error class.
void finish_json(vk_vm* vm, vk_obj module) {
  vk_set(vm, module, vk_str_lit("JSONDecodeError"), vk_exc_class(vm, VK_JSON_DECODE_ERROR));
}

}  // namespace

const vk_native_module vk_json_module = {"json", json_functions, {}, {}, finish_json};
