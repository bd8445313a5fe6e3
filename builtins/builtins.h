// The builtin library: every native routine scripts reach by name, and the
// one name table start-up registers them from.
#pragma once

#include "runtime/value.h"

struct vk_builtin {
  const char* name;
  vk_native routine;
};

// The builtin name table, in registration order (a repeated name overwrites
// the earlier row).
extern const vk_builtin vk_builtin_table[];
extern const int32_t vk_builtin_count;

// Core builtins.
vk_obj vk_print(vk_vm* vm);
vk_obj vk_range(vk_vm* vm);
vk_obj vk_min(vk_vm* vm);
vk_obj vk_max(vk_vm* vm);
vk_obj vk_len_builtin(vk_vm* vm);
vk_obj vk_copy(vk_vm* vm);
vk_obj vk_bind(vk_vm* vm);
vk_obj vk_assert(vk_vm* vm);
vk_obj vk_float(vk_vm* vm);
vk_obj vk_int(vk_vm* vm);
vk_obj vk_abs(vk_vm* vm);
vk_obj vk_round(vk_vm* vm);
vk_obj vk_bool(vk_vm* vm);
vk_obj vk_is_type(vk_vm* vm);
vk_obj vk_fpack(vk_vm* vm);
vk_obj vk_merge(vk_vm* vm);

// String methods and character builtins.
vk_obj vk_str_join(vk_vm* vm);
vk_obj vk_str_split(vk_vm* vm);
vk_obj vk_str_index(vk_vm* vm);
vk_obj vk_str_strip(vk_vm* vm);
vk_obj vk_str_replace(vk_vm* vm);
vk_obj vk_str(vk_vm* vm);
vk_obj vk_chr(vk_vm* vm);
vk_obj vk_ord(vk_vm* vm);

// Classes and meta-dictionaries.
int vk_lookup(vk_vm* vm, vk_obj self, vk_obj key, vk_obj* out);
vk_obj vk_object(vk_vm* vm);
// A new object whose meta is klass: what object's "__new__" makes.
vk_obj vk_instance(vk_vm* vm, vk_obj klass);
vk_obj vk_object_new(vk_vm* vm);
vk_obj vk_object_call(vk_vm* vm);
vk_obj vk_setmeta(vk_vm* vm);
vk_obj vk_getmeta(vk_vm* vm);
vk_obj vk_getraw(vk_vm* vm);

// Files, processes and the host system.
vk_obj vk_open(vk_vm* vm);
vk_obj vk_file_read(vk_vm* vm);
vk_obj vk_file_write(vk_vm* vm);
vk_obj vk_file_close(vk_vm* vm);
vk_obj vk_load(vk_vm* vm);
vk_obj vk_save(vk_vm* vm);
vk_obj vk_exists_readable(vk_vm* vm);
vk_obj vk_exists(vk_vm* vm);
vk_obj vk_mtime(vk_vm* vm);
vk_obj vk_system(vk_vm* vm);
vk_obj vk_run_command(vk_vm* vm);
vk_obj vk_run_builtin(vk_vm* vm);
vk_obj vk_sleep(vk_vm* vm);
vk_obj vk_input(vk_vm* vm);
// Closes the streams scripts left open (at shutdown).
void vk_close_streams(vk_vm* vm);

// Whether the builtin (or native module) of this name reaches the host
// system: files, processes, the terminal, the clock. A sandboxed state
// goes without every such name (builtins/sandbox.cpp).
bool vk_reaches_host(const char* name);
