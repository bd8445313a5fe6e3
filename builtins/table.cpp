// The builtin name table start-up registers BUILTINS from, made from the
// list of builtin names.
#include <iterator>

#include "builtins/builtins.h"

const vk_named_routine vk_builtin_table[] = {
#define VK_BUILTIN_ROW(name, routine) {name, routine},
    VK_BUILTINS(VK_BUILTIN_ROW)
#undef VK_BUILTIN_ROW
};

const int32_t vk_builtin_count = static_cast<int32_t>(std::size(vk_builtin_table));
