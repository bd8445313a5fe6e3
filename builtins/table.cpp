// The builtin name table start-up registers BUILTINS from, made from the
// list of builtin names, and the native modules every state offers.
#include <iterator>

#include "builtins/builtins.h"
#include "builtins/modules.h"

const vk_named_routine vk_builtin_table[] = {
#define VK_BUILTIN_ROW(name, routine) {name, routine},
    VK_BUILTINS(VK_BUILTIN_ROW)
#undef VK_BUILTIN_ROW
};

const int32_t vk_builtin_count = static_cast<int32_t>(std::size(vk_builtin_table));

namespace {

const vk_named_routine late_builtins[] = {
#define VK_BUILTIN_ROW(name, routine) {name, routine},
    VK_LATE_BUILTINS(VK_BUILTIN_ROW)
#undef VK_BUILTIN_ROW
};

const vk_native_module* const standard_modules[] = {
    &vk_math_module,   &vk_time_module, &vk_random_module, &vk_string_module,
    &vk_os_module,     &vk_json_module, &vk_re_module,
    &vk_heapq_module,  &vk_bisect_module, &vk_copy_module,
};

}  // namespace

const std::span<const vk_named_routine> vk_late_builtins = late_builtins;
const std::span<const vk_native_module* const> vk_standard_modules = standard_modules;
