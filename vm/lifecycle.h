// Creation and teardown of the interpreter state.
#pragma once

#include "runtime/value.h"

vk_vm* vk_vm_new();
// Frees every registered part and the state itself.
void vk_deinit(vk_vm* vm);
