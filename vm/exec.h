// The dispatch loop, which runs every frame in its translated form.
#pragma once

#include <cstdint>

struct vk_vm;

// Runs the frames from the top one until the frame at index base has ended.
void vk_exec(vk_vm* vm, int32_t base);
