// What a sandbox leaves out: the builtins that reach the host system, the
// native modules that are all about it (os: files, folders, the
// environment, commands) and, as "module.function", the functions of the
// other native modules that do (time.sleep waits). Start-up asks
// vk_reaches_host for each builtin, vk_native_import for each module and
// function.
#include <cstring>

#include "builtins/builtins.h"

bool vk_reaches_host(const char* name) {
  static const char* const names[] = {
      "open",        "load", "save",  "exists", "mtime", "system",
      "run_command", "run",  "input", "sleep",  "os",    "time.sleep",
  };
  for (const char* n : names) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}
