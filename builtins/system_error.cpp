// Python's OSError for a failed system call.
#include "builtins/system_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "builtins/repr.h"
#include "runtime/raise.h"
#include "runtime/string.h"

namespace {

// Python's exception for a system error number.
const char* error_kind(int e) {
  // Two error numbers share PermissionError; a number without a case still raises, as plain
  // OSError.
  switch (e) {
    case ENOENT: return "FileNotFoundError";
    case EEXIST: return "FileExistsError";
    case EACCES:
    case EPERM: return "PermissionError";
    case ENOTDIR: return "NotADirectoryError";
    case EISDIR: return "IsADirectoryError";
    case EINTR: return "InterruptedError";
    default: return "OSError";
  }
}

// Measures up to the terminator, so path must not be null; the caller tests for that first.
std::string quoted(const char* path) {
  return vk_repr_text(path, static_cast<int32_t>(std::strlen(path)));
}

}  // namespace

// With ENOENT, "a" and "b" the text ends in ": 'a' -> 'b'"; without paths it stops after the
// reason. Taking e as an argument keeps the number fixed even if building the strings changes
// errno.
void vk_system_error(vk_vm* vm, int e, const char* path, const char* other) {
  std::string paths;
  if (path) paths = ": " + quoted(path);
  if (other) paths += " -> " + quoted(other);
  vk_raise_text(vm, vk_format(vm, "%s: [Errno %d] %s%s", error_kind(e), e, std::strerror(e),
                              paths.c_str()));
}
