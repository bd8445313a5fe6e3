// The dispatch loop of translated code.
#pragma once

#include <cstdint>

struct vk_vm;

// Runs translated frames until the frame at index base has ended or a
// literal frame is on top.
void vk_exec(vk_vm* vm, int32_t base);
