// What a sandbox leaves out: the builtins that reach the host system. A
// native module that does (a clock, say) is named here too, and whatever
// registers native modules asks vk_reaches_host as vk_register_builtins
// does.
#include <cstring>

#include "builtins/builtins.h"

bool vk_reaches_host(const char* name) {
  static const char* const names[] = {
      "open", "load", "save", "exists", "mtime", "system", "run_command", "run", "input", "sleep",
  };
  for (const char* n : names) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}
