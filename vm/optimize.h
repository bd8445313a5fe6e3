// The optimized form of a code block (vm/translate.h), for code that runs
// again or loops long: constants and keys folded into the instructions
// that use them, comparisons and tests fused with their branches, argument
// lists with their calls, method reads with their calls, range loops run
// as counts, stores nothing reads left out and calls that skip their
// callee's prologue.
#pragma once

#include "runtime/value.h"
#include "vm/plain.h"
#include "vm/translate.h"

// The optimized form of code laid out as l, or null when the optimizer
// refuses it (a frame of no registers).
vk_proto* vk_optimize(vk_vm* vm, const vk_obj& code, const vk_layout& l);
