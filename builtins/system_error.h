// Python's OSError for a failed system call: the class by the error number
// (FileNotFoundError, PermissionError, ...), then "[Errno N] ", the C
// library's reason and the paths as Python's repr quotes them.
#pragma once

#include "runtime/value.h"

// Raises the error of a system call that failed with errno e on path (and
// other, joined by " -> " as Python's rename gives them); either may be
// null.
[[noreturn]] void vk_system_error(vk_vm* vm, int e, const char* path = nullptr,
                                  const char* other = nullptr);
