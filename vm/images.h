// Loading module images into MODULES in order, each body running at once:
// the compiler images at start-up, hand-assembled images in tests.
#pragma once

#include <cstdint>

#include "vm/start.h"

void vk_load_images(vk_vm* vm, const vk_image* images, int32_t count);
