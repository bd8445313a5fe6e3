// The builtin library: every native routine scripts reach by name, and the
// one name table start-up registers them from.
#pragma once

#include <climits>
#include <span>

#include "runtime/function.h"
#include "runtime/value.h"
#include "vm/library.h"

// The bytes a path takes on its way to the host, its terminating zero
// included: the system's limit, so a path is refused only where the system
// would refuse it.
constexpr int32_t VK_PATH_BUFFER = PATH_MAX;

// The builtin names in registration order, each with its routine; each name
// once, in the order BUILTINS gives them.
#define VK_BUILTINS(X)                    \
  X("run_command", vk_run_command)        \
  X("run", vk_run_builtin)                \
  X("open", vk_open)                      \
  X("exists", vk_exists)                  \
  X("sleep", vk_sleep)                    \
  X("input", vk_input)                    \
  X("print", vk_print)                    \
  X("range", vk_range)                    \
  X("min", vk_min)                        \
  X("max", vk_max)                        \
  X("bind", vk_bind)                      \
  X("copy", vk_copy)                      \
  X("import", vk_import_builtin)          \
  X("len", vk_len_builtin)                \
  X("assert", vk_assert)                  \
  X("str", vk_str)                        \
  X("float", vk_float)                    \
  X("system", vk_system)                  \
  X("istype", vk_is_type)                 \
  X("chr", vk_chr)                        \
  X("save", vk_save)                      \
  X("load", vk_load)                      \
  X("fpack", vk_fpack)                    \
  X("abs", vk_abs)                        \
  X("int", vk_int)                        \
  X("exec", vk_exec_builtin)              \
  X("mtime", vk_mtime)                    \
  X("number", vk_number)                  \
  X("round", vk_round)                    \
  X("ord", vk_ord)                        \
  X("merge", vk_merge)                    \
  X("getraw", vk_getraw)                  \
  X("setmeta", vk_setmeta)                \
  X("getmeta", vk_getmeta)                \
  X("bool", vk_bool)

// The builtins that come with the exception classes (exit is sys.exit), the
// first time a name
// BUILTINS lacks is read (vk_register_late_builtins): start-up makes
// neither.
#define VK_LATE_BUILTINS(X)      \
  X("isinstance", vk_isinstance) \
  X("issubclass", vk_issubclass) \
  X("type", vk_type_of)          \
  X("exit", vk_sys_exit)

#define VK_BUILTIN_PROTOTYPE(name, routine) vk_obj routine(vk_vm* vm);
VK_BUILTINS(VK_BUILTIN_PROTOTYPE)
VK_LATE_BUILTINS(VK_BUILTIN_PROTOTYPE)
#undef VK_BUILTIN_PROTOTYPE

// The name tables VK_BUILTINS and VK_LATE_BUILTINS make.
extern const vk_named_routine vk_builtin_table[];
extern const int32_t vk_builtin_count;
extern const std::span<const vk_named_routine> vk_late_builtins;

// The routines reached as methods or from the machine, not by name.
// String methods (the receiver arrives as the first argument).
vk_obj vk_str_join(vk_vm* vm);
vk_obj vk_str_split(vk_vm* vm);
vk_obj vk_str_index(vk_vm* vm);
vk_obj vk_str_strip(vk_vm* vm);
vk_obj vk_str_replace(vk_vm* vm);
// Their names are runtime/string.h's vk_string_methods.

// Classes and meta-dictionaries.
vk_obj vk_object(vk_vm* vm);
vk_obj vk_object_call(vk_vm* vm);

// File object methods.
vk_obj vk_file_read(vk_vm* vm);
vk_obj vk_file_write(vk_vm* vm);
vk_obj vk_file_close(vk_vm* vm);
// Closes the streams scripts left open (at shutdown).
void vk_close_streams(vk_vm* vm);

// Whether the builtin (or native module) of this name reaches the host
// system: files, processes, the terminal, the clock. A sandboxed state
// goes without every such name (builtins/sandbox.cpp).
bool vk_reaches_host(const char* name);
