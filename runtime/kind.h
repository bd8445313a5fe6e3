// The error kinds as numbers, from the table of runtime/errors.h.
#pragma once

#include <cstdint>

enum vk_kind : int32_t {
  VK_KIND_NONE = 0,
#define VK_ERROR_KIND(id, name, base, module) VK_##id,
#include "runtime/errors.h"
#undef VK_ERROR_KIND
  VK_KIND_END
};

constexpr int32_t VK_ERROR_KINDS = VK_KIND_END;
