// The standard streams of the command-line program: descriptors the caller
// left closed, and standard output that fails to take what is written.
#pragma once

#include "runtime/value.h"

// Puts /dev/null, opened read-only, on each of descriptors 0 to 2 that the
// caller left closed: no file the script opens takes that number, and
// writes to it still fail. At exit, standard output is flushed and checked:
// a failed write or flush ends the process with a message on standard
// error and status 255.
void vk_guard_std_streams();

// The errno value of standard output's first failed write or flush, or 0
// while every one has gone through. Called right after writing, so that
// the errno kept is the one the failure set.
int vk_stdout_error();
// Raises "(routine) IOError: " and the failure's description once standard
// output has failed: output that cannot be written stops the script rather
// than vanish.
void vk_check_stdout(vk_vm* vm, const char* routine);
