// Exceptions: the classes of the error kinds and their instances.
#include "runtime/exception.h"

#include <cmath>
#include <cstring>

#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

// Builds one dictionary per error kind, linked to its base through meta, and makes, matches and
// prints instances of them. A raised error waits as text in vm->exc with its kind in vm->exc_kind
// until vk_exc_settle replaces the text with an instance. Matching, exit status and report text
// then work on that instance, by walking its meta chain and reading its "args" list. The class
// table vm->exc_classes is filled on first need; functions that only read it treat an unfilled
// BaseException slot as "no exceptions yet".
struct kind_row {
  const char* name;
  vk_kind base;
  const char* module;
};

// Row 0 stands for VK_KIND_NONE, so a vk_kind indexes this table and vm->exc_classes directly.
constexpr kind_row KINDS[] = {
    {"", VK_KIND_NONE, ""},
#define VK_ERROR_KIND(id, name, base, module) {name, VK_##base, module},
#include "runtime/errors.h"
#undef VK_ERROR_KIND
};
static_assert(std::size(KINDS) == VK_ERROR_KINDS);

// Python's other names of OSError.
constexpr const char* OS_ALIASES[] = {"IOError", "EnvironmentError"};

const vk_obj KEY_ARGS = vk_str_lit("args");
const vk_obj KEY_NAME = vk_str_lit("__name__");
const vk_obj KEY_MODULE = vk_str_lit("__module__");

// BaseException.__init__(self, *args): the arguments after self, kept.
vk_obj exception_init(vk_vm* vm) {
  // Taking self also removes it from params, so exactly the constructor's arguments remain. They
  // go into a list of their own because the params list is emptied and reused by the next call at
  // this depth.
  const vk_obj self = vk_next_typed(vm, VK_DICT);
  const _vk_list* params = vm->params.list();
  vk_set(vm, self, KEY_ARGS, vk_list_from(vm, params->len, params->items));
  return vk_none;
}

// Gives None when e is no dictionary or its "args" is missing or not a list; callers treat that as
// having no arguments.
vk_obj args_of(vk_vm* vm, const vk_obj& e) {
  vk_obj args;
  if (e.is(VK_DICT) && vk_try_get(vm, &args, e, KEY_ARGS) && args.is(VK_LIST)) return args;
  return vk_none;
}

}  // namespace

void vk_exc_classes(vk_vm* vm) {
  // BaseException's slot is the first one filled, so it tells whether the table has been made.
  if (vm->exc_classes[VK_BASE_EXCEPTION].is(VK_DICT)) return;
  vk_obj object;
  if (!vk_try_get(vm, &object, vm->builtins, vk_str_lit("object"))) object = vk_none;
  // Ascending order matters: a kind's base must already have its class, as LookupError has when
  // KeyError is reached. A row placed before its base would get no meta.
  for (int32_t k = 1; k < VK_ERROR_KINDS; k++) {
    const kind_row& row = KINDS[k];
    vk_obj klass = vk_dict_new(vm);
    // Stored before anything else is allocated: exc_classes is a collector root, so the class
    // survives a collection during the stores below.
    vm->exc_classes[k] = klass;
    vk_set(vm, klass, KEY_NAME, vk_str_lit(row.name));
    if (row.module[0]) vk_set(vm, klass, KEY_MODULE, vk_str_lit(row.module));
    const vk_obj base = k == VK_BASE_EXCEPTION ? object : vm->exc_classes[row.base];
    if (base.is(VK_DICT)) {
      klass.dict()->meta = base;
      // A new dictionary starts out marked but not grey, so the collector may not scan it this
      // cycle; writing meta directly therefore needs this mark.
      vk_gc_mark(vm, base);
    }
    if (k == VK_BASE_EXCEPTION) {
      vk_set(vm, klass, vk_str_lit("__init__"), vk_fnc_native(vm, exception_init));
    }
  }
  vm->meta_epoch++;
}

void vk_exc_builtins(vk_vm* vm) {
  vk_exc_classes(vm);
  for (int32_t k = 1; k < VK_ERROR_KINDS; k++) {
    // Kinds held by a module are left out, so re's "error" does not become a builtin name.
    if (!KINDS[k].module[0]) vk_set(vm, vm->builtins, vk_str_lit(KINDS[k].name), vm->exc_classes[k]);
  }
  for (const char* alias : OS_ALIASES) {
    // The alias is the same class, not a subclass, so a handler for either name takes the same
    // errors.
    vk_set(vm, vm->builtins, vk_str_lit(alias), vm->exc_classes[VK_OS_ERROR]);
  }
}

vk_obj vk_exc_class(vk_vm* vm, vk_kind k) {
  vk_exc_classes(vm);
  return vm->exc_classes[k];
}

vk_kind vk_kind_named(const char* text, int32_t len) {
  const auto is = [&](const char* name) {
    return static_cast<int32_t>(std::strlen(name)) == len && std::memcmp(name, text, len) == 0;
  };
  for (int32_t k = 1; k < VK_ERROR_KINDS; k++) {
    const kind_row& row = KINDS[k];
    if (!row.module[0]) {
      if (is(row.name)) return static_cast<vk_kind>(k);
      continue;
    }
    // A module's kind goes by its qualified name.
    const int32_t m = static_cast<int32_t>(std::strlen(row.module));
    // For "io.UnsupportedOperation", len is 23 and m is 2: text[2] is the dot and the remaining 20
    // bytes must equal the name. Testing len > m first keeps text[m] in range. The bare name does
    // not match.
    if (len > m && std::memcmp(text, row.module, m) == 0 && text[m] == '.' &&
        static_cast<int32_t>(std::strlen(row.name)) == len - m - 1 &&
        std::memcmp(text + m + 1, row.name, len - m - 1) == 0) {
      return static_cast<vk_kind>(k);
    }
  }
  for (const char* alias : OS_ALIASES) {
    if (is(alias)) return VK_OS_ERROR;
  }
  return VK_KIND_NONE;
}

vk_obj vk_exc_new(vk_vm* vm, vk_obj klass, int32_t n, const vk_obj* args) {
  vk_obj self = vk_dict_new(vm).with_lo(VK_DICT_OBJECT);
  self.dict()->meta = klass;
  vk_gc_mark(vm, klass);
  // Making the argument list can start a collection, and until the return only this pin holds
  // self.
  vk_pin keep(vm, self);
  vk_set(vm, self, KEY_ARGS, vk_list_from(vm, n, args));
  return self;
}

void vk_exc_settle(vk_vm* vm) {
  const vk_kind k = static_cast<vk_kind>(vm->exc_kind);
  if (k == VK_KIND_NONE) return;
  // Cleared at once, so settling again leaves the finished instance alone.
  vm->exc_kind = VK_KIND_NONE;
  const vk_obj text = vm->exc;
  vk_pin keep_text(vm, text);
  const vk_obj klass = vk_exc_class(vm, k);
  // With exc_arg set, the pending value is itself the sole argument and is not split at a colon.
  if (!vm->exc_arg) {
    // What follows the kind's name and ": " in the text is the message; the
    // kind alone has none.
    int32_t skip = 0;
    while (skip < text.len() && text.text()[skip] != ':') skip++;
    if (skip == text.len()) {
      vm->exc = vk_exc_new(vm, klass, 0, nullptr);
      return;
    }
    // In "TypeError: value unhashable" skip stops at 9, so the message starts at 11. Only the
    // first colon splits; later ones stay in the message.
    const vk_obj message = vk_str_slice(vm, text, skip + 2, text.len());
    vm->exc = vk_exc_new(vm, klass, 1, &message);
    return;
  }
  vm->exc_arg = false;
  vm->exc = vk_exc_new(vm, klass, 1, &text);
}

// An instance starts at its meta, a class at itself, and dictionaries are compared by identity.
// The depth limit ends the walk even if metas form a cycle; a klass farther up than that counts as
// absent.
bool vk_chain_has(vk_vm*, const vk_obj& v, const vk_obj& klass) {
  if (!v.is(VK_DICT) || !klass.is(VK_DICT)) return false;
  const _vk_dict* d = v.kind() == VK_DICT_OBJECT ? v.dict()->meta.dict() : v.dict();
  if (v.kind() == VK_DICT_OBJECT && !v.dict()->meta.is(VK_DICT)) return false;
  for (int32_t i = 0; i < VK_LOOKUP_DEPTH && d; i++) {
    if (d == klass.dict()) return true;
    d = d->meta.is(VK_DICT) ? d->meta.dict() : nullptr;
  }
  return false;
}

bool vk_is_exception(vk_vm* vm, const vk_obj& v) {
  const vk_obj& base = vm->exc_classes[VK_BASE_EXCEPTION];
  return v.is(VK_DICT) && v.kind() == VK_DICT_OBJECT && base.is(VK_DICT) &&
         vk_chain_has(vm, v, base);
}

bool vk_exc_match(vk_vm* vm, const vk_obj& e, const vk_obj& spec) {
  if (spec.is(VK_LIST)) {
    const _vk_list* l = spec.list();
    // Specs are tried in order and may nest, so an invalid one after a match is never examined. An
    // empty list takes nothing.
    for (int32_t i = 0; i < l->len; i++) {
      if (vk_exc_match(vm, e, l->items[i])) return true;
    }
    return false;
  }
  vk_exc_classes(vm);
  const vk_obj& base = vm->exc_classes[VK_BASE_EXCEPTION];
  // An instance is refused as a spec even if its class is an exception, since only plain
  // dictionaries count as classes. This is checked before looking at e.
  if (!spec.is(VK_DICT) || spec.kind() != VK_DICT_PLAIN ||
      (spec.dict() != base.dict() && !vk_chain_has(vm, spec, base))) {
    vk_raise_msg(vm, "TypeError: catching classes that do not inherit from BaseException is "
                     "not allowed");
  }
  if (vk_is_exception(vm, e)) return vk_chain_has(vm, e, spec);
  // Any other raised value (a string a script or a host raised) is an
  // Exception.
  return spec.dict() == base.dict() || spec.dict() == vm->exc_classes[VK_EXCEPTION].dict();
}

vk_obj vk_raised(vk_vm* vm, const vk_obj& v) {
  const vk_obj& base = vm->exc_classes[VK_BASE_EXCEPTION];
  if (!v.is(VK_DICT) || v.kind() != VK_DICT_PLAIN || !base.is(VK_DICT) ||
      !vk_chain_has(vm, v, base)) {
    return v;
  }
  return vk_call(vm, v, vk_list_new(vm));
}

bool vk_exit_status(vk_vm* vm, int* status, std::string* text) {
  const vk_obj& e = vm->exc;
  if (!vk_is_exception(vm, e) || !vk_chain_has(vm, e, vm->exc_classes[VK_SYSTEM_EXIT])) return false;
  const vk_obj args = args_of(vm, e);
  const vk_obj code = args.is(VK_LIST) && args.list()->len > 0 ? args.list()->items[0] : vk_none;
  text->clear();
  // A number must be whole and below 2^31 in magnitude, which also keeps NaN and infinities away
  // from the cast: 3 gives status 3, while 2.5 gives status 1 and its text.
  if (code.is(VK_NONE)) {
    *status = 0;
  } else if (code.is(VK_NUMBER) && std::trunc(code.num()) == code.num() && std::fabs(code.num()) < 0x1p31) {
    *status = static_cast<int>(code.num());
  } else {
    *status = 1;
    const vk_obj t = vk_text(vm, code);
    text->assign(t.text(), static_cast<size_t>(t.len()));
  }
  return true;
}

vk_obj vk_exc_text(vk_vm* vm, const vk_obj& e) {
  const vk_obj args = args_of(vm, e);
  if (!args.is(VK_LIST) || args.list()->len == 0) return vk_str_lit("");
  const _vk_list* l = args.list();
  if (l->len == 1) {
    // A KeyError shows its key as Python's repr would.
    const vk_obj& key = l->items[0];
    if (key.is(VK_STRING) && vk_chain_has(vm, e, vm->exc_classes[VK_KEY_ERROR])) {
      return vk_add(vm, vk_add(vm, vk_str_lit("'"), key), vk_str_lit("'"));
    }
    return vk_text(vm, key);
  }
  // Several: as Python's tuple of them, strings quoted.
  vk_obj out = vk_str_lit("(");
  // Each round pins the text so far and the item's text, since every vk_add may allocate. The pins
  // are released in reverse order, as their stack requires. Arguments "a" and "b" give ('a', 'b').
  for (int32_t i = 0; i < l->len; i++) {
    vk_pin keep(vm, out);
    const vk_obj& item = l->items[i];
    vk_obj t = vk_text(vm, item);
    if (item.is(VK_STRING)) t = vk_add(vm, vk_add(vm, vk_str_lit("'"), t), vk_str_lit("'"));
    vk_pin keep_item(vm, t);
    out = vk_add(vm, out, i > 0 ? vk_add(vm, vk_str_lit(", "), t) : t);
  }
  return vk_add(vm, out, vk_str_lit(")"));
}

vk_obj vk_exc_line(vk_vm* vm, const vk_obj& e) {
  if (!vk_is_exception(vm, e)) return vk_text(vm, e);
  const vk_obj klass = e.dict()->meta;
  vk_obj name, module;
  if (!vk_try_get(vm, &name, klass, KEY_NAME) || !name.is(VK_STRING)) name = vk_str_lit("?");
  vk_pin keep_name(vm, name);
  // As Python's traceback: the module first, unless it is the main script.
  if (vk_try_get(vm, &module, klass, KEY_MODULE) && module.is(VK_STRING) &&
      !(module.len() == 8 && std::memcmp(module.text(), "__main__", 8) == 0)) {
    // Builtin kinds carry no __module__ and keep their bare name; a JSONDecodeError becomes
    // "json.decoder.JSONDecodeError".
    name = vk_add(vm, vk_add(vm, module, vk_str_lit(".")), name);
  }
  // The earlier pin still holds the unqualified name, so the joined one needs its own while the
  // message is built.
  vk_pin keep(vm, name);
  const vk_obj message = vk_exc_text(vm, e);
  if (message.len() == 0) return name;
  return vk_add(vm, vk_add(vm, name, vk_str_lit(": ")), message);
}
