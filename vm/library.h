// The builtin library as the machine reaches it: the library (builtins/)
// defines what this header declares, and the machine includes none of the
// library's files.
#pragma once

#include "runtime/value.h"

// Routines the machine runs or recognises itself: PRINT prints through
// print; a for loop over a call of range runs without its list; a class
// call whose "__new__" is object's makes the instance itself, as
// vk_instance makes it (a new object whose meta is klass).
vk_obj vk_print(vk_vm* vm);
vk_obj vk_range(vk_vm* vm);
vk_obj vk_object_new(vk_vm* vm);
vk_obj vk_instance(vk_vm* vm, vk_obj klass);
// sys.exit: raises SystemExit with the status given.
vk_obj vk_sys_exit(vk_vm* vm);

// Stores the builtins of the name table and `object` in BUILTINS; a
// sandboxed state goes without the names that reach the host.
void vk_register_builtins(vk_vm* vm);
// The exception classes and the builtins that come with them
// (isinstance, issubclass, type, exit), stored in BUILTINS the first time a
// name that BUILTINS lacks is read.
void vk_register_late_builtins(vk_vm* vm);
// What a new state takes of the library: the standard native modules.
void vk_library_open(vk_vm* vm);
// What the library releases as a state ends: the streams scripts left open
// and the random generator.
void vk_library_close(vk_vm* vm);
