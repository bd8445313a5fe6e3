// The standard streams: descriptors the command line's caller left closed,
// and standard output that fails to take what is written. Each state keeps
// its own record of a failure, so one whose output failed does not stop the
// others' (standard output itself belongs to the process).
#pragma once

#include <cstddef>

#include "runtime/value.h"

// Puts /dev/null, opened read-only, on each of descriptors 0 to 2 that the
// caller left closed: no file the script opens takes that number, and
// writes to it still fail. At exit, standard output is flushed and checked:
// a failed write or flush ends the process with a message on standard
// error and status 255.
void vk_guard_std_streams();

// Writes n bytes to standard output, in pieces each charged as work, or
// flushes it. Once this state's standard output has failed, before or
// during the call, raises "OSError: " and the failure's
// description, and writes nothing more: output that cannot be written
// stops the script rather than vanish.
void vk_stdout_write(vk_vm* vm, const char* p, size_t n, const char* routine);
void vk_stdout_flush(vk_vm* vm, const char* routine);
