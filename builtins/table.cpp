// The builtin name table start-up registers BUILTINS from, and the native
// modules every state offers. Order matters where a name repeats: the
// later row wins, so "exists" stays bound to the file-status test.
#include <iterator>

#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "vm/module.h"

const vk_builtin vk_builtin_table[] = {
    {"run_command", vk_run_command},
    {"run", vk_run_builtin},
    {"open", vk_open},
    {"exists", vk_exists_readable},
    {"sleep", vk_sleep},
    {"input", vk_input},
    {"print", vk_print},
    {"range", vk_range},
    {"min", vk_min},
    {"max", vk_max},
    {"bind", vk_bind},
    {"copy", vk_copy},
    {"import", vk_import_builtin},
    {"len", vk_len_builtin},
    {"assert", vk_assert},
    {"str", vk_str},
    {"float", vk_float},
    {"system", vk_system},
    {"istype", vk_is_type},
    {"chr", vk_chr},
    {"save", vk_save},
    {"load", vk_load},
    {"fpack", vk_fpack},
    {"abs", vk_abs},
    {"int", vk_int},
    {"exec", vk_exec_builtin},
    {"exists", vk_exists},
    {"mtime", vk_mtime},
    {"number", vk_float},
    {"round", vk_round},
    {"ord", vk_ord},
    {"merge", vk_merge},
    {"getraw", vk_getraw},
    {"setmeta", vk_setmeta},
    {"getmeta", vk_getmeta},
    {"bool", vk_bool},
};

const int32_t vk_builtin_count = static_cast<int32_t>(std::size(vk_builtin_table));

namespace {

const vk_native_module* const standard_modules[] = {&vk_math_module, &vk_time_module,
                                                    &vk_random_module};

}  // namespace

const std::span<const vk_native_module* const> vk_standard_modules = standard_modules;
