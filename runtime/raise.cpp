// Raising.
#include "runtime/raise.h"

#include "runtime/exception.h"
#include "runtime/gc.h"
#include "runtime/state.h"
#include "runtime/string.h"

void vk_raise(vk_vm* vm, vk_obj value) {
  // Raising None re-raises the previous error.
  if (value.tag() != VK_NONE) {
    vm->exc = value;
    // A value raised as it is needs no instance made later. For None both fields stay, so a kind
    // still pending survives the re-raise.
    vm->exc_kind = VK_KIND_NONE;
  }
  vk_gc_mark(vm, value);
  throw vk_exception{};
}

void vk_note_kind(vk_vm* vm) {
  vm->exc_kind = VK_KIND_NONE;
  vm->exc_arg = false;
  if (!vm->exc.is(VK_STRING)) return;
  // A text that still names its native routine first, "(routine) Kind:
  // message", drops it.
  const vk_obj& text = vm->exc;
  const char* p = text.text();
  const int32_t len = text.len();
  int32_t from = 0;
  // In "(open) OSError: x" the scan stops at 5 and from becomes 7; without a ")" followed by a
  // space the text stays whole, with no kind.
  if (len > 0 && p[0] == '(') {
    while (from < len && p[from] != ')') from++;
    if (from + 1 >= len || p[from + 1] != ' ') return;
    from += 2;
  }
  int32_t n = from;
  while (n < len && p[n] != ':') n++;
  const vk_kind k = vk_kind_named(p + from, n - from);
  if (k == VK_KIND_NONE) return;
  // Cut only once the kind is known, so an unrecognised text keeps its prefix.
  vm->exc = vk_str_slice(vm, text, from, len);
  vm->exc_kind = k;
}

void vk_raise_text(vk_vm* vm, vk_obj text) {
  vm->exc = text;
  vk_note_kind(vm);
  // vm->exc may now be a slice, but it shares the block of text, so marking text covers it.
  vk_gc_mark(vm, text);
  throw vk_exception{};
}

void vk_raise_kind(vk_vm* vm, vk_kind k, vk_obj arg) {
  vm->exc = arg;
  vm->exc_kind = k;
  vm->exc_arg = true;
  vk_gc_mark(vm, arg);
  throw vk_exception{};
}

namespace {

// "Kind: format" of each message.
constexpr const char* MESSAGES[] = {
#define VK_MESSAGE(id, kind, format) #kind ": " format,
#include "runtime/messages.h"
#undef VK_MESSAGE
};

constexpr bool has_arguments(const char* format) {
  for (const char* p = format; *p; p++) {
    if (*p == '%') return true;
  }
  return false;
}

}  // namespace

void vk_raise_error(vk_vm* vm, vk_message id, ...) {
  // The enum and the table expand the same list in the same order, so id indexes its own message.
  const char* format = MESSAGES[id];
  if (!has_arguments(format)) vk_raise_msg(vm, format);
  va_list args;
  va_start(args, id);
  const vk_obj text = vk_vformat(vm, format, args);
  va_end(args);
  vk_raise_text(vm, text);
}

void vk_raise_msg(vk_vm* vm, const char* message) { vk_raise_text(vm, vk_str_lit(message)); }
