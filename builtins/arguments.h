// Arguments of the native modules' functions, taken as Python takes them
// where the builtins' own rule (extra arguments are ignored) would give
// another meaning silently: a keyword argument reaches a native as one more
// argument, a dictionary, which a function of fixed arguments must refuse
// rather than ignore or read as the next positional value.
#pragma once

#include <cstdint>

#include "runtime/ops.h"
#include "runtime/value.h"

// Raises "TypeError: f() takes at most n arguments (m given)" when
// the call has more than n arguments; who is "module.f". Called first,
// before any argument is taken.
void vk_args_at_most(vk_vm* vm, const char* who, int32_t n);
// v as a whole number, as Python takes an integer argument; anything else
// raises "TypeError: 'float' object cannot be interpreted as an
// integer" (with the type's name).
double vk_whole_value(vk_vm* vm, const char* who, vk_obj v);
// The next argument as vk_whole_value takes it.
double vk_next_whole(vk_vm* vm, const char* who);
// Raises "TypeError: f() got a dictionary for what; keyword
// arguments are not taken yet" when v is a dictionary, which is how a
// keyword argument reaches an optional positional slot.
void vk_not_keywords(vk_vm* vm, const char* who, vk_obj v, const char* what);
