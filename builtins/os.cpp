// Module os, with its submodule os.path: the current folder, folders and
// their entries, removing and renaming files, the environment and shell
// commands, as Python's os gives them on a POSIX system. A failure raises
// Python's error for the system's reason, with the path:
// "FileNotFoundError: [Errno 2] No such file or directory: 'x'".
// A sandbox goes without the whole module (builtins/sandbox.cpp).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "builtins/repr.h"
#include "builtins/system_error.h"
#include "runtime/access.h"
#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/call.h"

extern char** environ;

namespace {

constexpr const char* NOT_A_PATH =
    "(os.%s) TypeError: %s: path should be string, bytes or os.PathLike, not %s";
constexpr const char* GETENV_KEY = "TypeError: str expected, not %s";

// A path argument into buf, as the builtins take paths.
struct path_arg {
  char text[VK_PATH_BUFFER];
  path_arg(vk_vm* vm, const char* who, vk_obj v) {
    if (!v.is(VK_STRING)) {
      vk_raise_text(vm, vk_format(vm, NOT_A_PATH, who, who, vk_python_type(v)));
    }
    vk_cstr(vm, v, text, VK_PATH_BUFFER);
  }
};

vk_obj text_value(vk_vm* vm, const std::string& s) {
  return vk_str_copy(vm, s.data(), static_cast<int64_t>(s.size()));
}

std::string current_folder(vk_vm* vm) {
  char buf[VK_PATH_BUFFER];
  if (!getcwd(buf, sizeof buf)) vk_system_error(vm, errno);
  return buf;
}

vk_obj os_getcwd(vk_vm* vm) {
  vk_args_at_most(vm, "os.getcwd", 0);
  return text_value(vm, current_folder(vm));
}

// A call of the system on one path: chdir, remove, rmdir.
template <int (*F)(const char*)>
vk_obj on_path(vk_vm* vm, const char* who) {
  vk_args_at_most(vm, (std::string("os.") + who).c_str(), 1);
  const path_arg path(vm, who, vk_next_param(vm));
  if (F(path.text) != 0) vk_system_error(vm, errno, path.text);
  return vk_none;
}

vk_obj os_chdir(vk_vm* vm) { return on_path<chdir>(vm, "chdir"); }
vk_obj os_remove(vk_vm* vm) { return on_path<unlink>(vm, "remove"); }
vk_obj os_rmdir(vk_vm* vm) { return on_path<rmdir>(vm, "rmdir"); }

// The names in a folder but "." and "..", in the system's order.
vk_obj os_listdir(vk_vm* vm) {
  vk_args_at_most(vm, "os.listdir", 1);
  const vk_obj arg = vk_next_or(vm, vk_none);
  const path_arg path(vm, "listdir", arg.is(VK_NONE) ? vk_str_lit(".") : arg);
  DIR* d = opendir(path.text);
  if (!d) vk_system_error(vm, errno, path.text);
  struct closer {
    DIR* d;
    ~closer() { closedir(d); }
  } close_at_end{d};
  vk_obj names = vk_list_new(vm);
  vk_pin keep(vm, names);
  vk_work_meter work(vm);
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const auto n = static_cast<int64_t>(std::strlen(e->d_name));
    _vk_list_push(vm, names.list(), vk_str_copy(vm, e->d_name, n));
    work.bytes(n + VK_ITEM_BYTES);
  }
  work.charge();
  return names;
}

// An optional mode, 0o777 as Python's.
mode_t mode_arg(vk_vm* vm, const char* who) {
  return static_cast<mode_t>(vk_whole_value(vm, who, vk_next_or(vm, vk_num(0777))));
}

vk_obj os_mkdir(vk_vm* vm) {
  vk_args_at_most(vm, "os.mkdir", 2);
  const path_arg path(vm, "mkdir", vk_next_param(vm));
  if (mkdir(path.text, mode_arg(vm, "os.mkdir")) != 0) vk_system_error(vm, errno, path.text);
  return vk_none;
}

bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// makedirs(name, mode, exist_ok): each missing folder on the way, then the
// last, which may already be a folder only with exist_ok.
vk_obj os_makedirs(vk_vm* vm) {
  vk_args_at_most(vm, "os.makedirs", 3);
  path_arg path(vm, "makedirs", vk_next_param(vm));
  const mode_t mode = mode_arg(vm, "os.makedirs");
  const vk_obj exist_ok = vk_next_or(vm, vk_num(0));
  vk_not_keywords(vm, "os.makedirs", exist_ok, "exist_ok");
  const size_t n = std::strlen(path.text);
  size_t end = n;
  while (end > 1 && path.text[end - 1] == '/') end--;
  for (size_t i = 1; i < end; i++) {
    if (path.text[i] != '/' || path.text[i - 1] == '/') continue;
    path.text[i] = '\0';
    const bool made = mkdir(path.text, mode) == 0 || errno == EEXIST;
    const int e = errno;
    if (!made) vk_system_error(vm, e, path.text);
    path.text[i] = '/';
  }
  if (mkdir(path.text, mode) != 0) {
    const int e = errno;
    if (!vk_truth(vm, exist_ok) || !is_folder(path.text)) vk_system_error(vm, e, path.text);
  }
  return vk_none;
}

vk_obj os_rename(vk_vm* vm) {
  vk_args_at_most(vm, "os.rename", 2);
  const path_arg from(vm, "rename", vk_next_param(vm));
  const path_arg to(vm, "rename", vk_next_param(vm));
  if (rename(from.text, to.text) != 0) vk_system_error(vm, errno, from.text, to.text);
  return vk_none;
}

// getenv(key, default): the variable's value now, else default (None).
vk_obj os_getenv(vk_vm* vm) {
  vk_args_at_most(vm, "os.getenv", 2);
  const vk_obj key = vk_next_param(vm);
  const vk_obj def = vk_next_or(vm, vk_none);
  if (!key.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, GETENV_KEY, vk_python_type(key)));
  const std::string name(key.text(), static_cast<size_t>(key.len()));
  const char* value = name.find('\0') == std::string::npos ? std::getenv(name.c_str()) : nullptr;
  return value ? vk_str_copy(vm, value, static_cast<int64_t>(std::strlen(value))) : def;
}

// os.path: text work on paths as posixpath does it, and the status of the
// file a path names.

std::string string_arg(vk_vm* vm, const char* who, vk_obj v) {
  if (!v.is(VK_STRING)) vk_raise_text(vm, vk_format(vm, NOT_A_PATH, who, who, vk_python_type(v)));
  return std::string(v.text(), static_cast<size_t>(v.len()));
}

void join_onto(std::string& path, const std::string& b) {
  if (!b.empty() && b[0] == '/') {
    path = b;
  } else if (path.empty() || path.back() == '/') {
    path += b;
  } else {
    path += "/" + b;
  }
}

vk_obj path_join(vk_vm* vm) {
  std::string path = string_arg(vm, "path.join", vk_next_param(vm));
  VK_LOOP(vm, i, v) { join_onto(path, string_arg(vm, "path.join", v)); }
  return text_value(vm, path);
}

vk_obj path_basename(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.basename", 1);
  const std::string p = string_arg(vm, "path.basename", vk_next_param(vm));
  return text_value(vm, p.substr(p.rfind('/') + 1));
}

// The head of the path without its trailing slashes, unless it is only
// slashes.
vk_obj path_dirname(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.dirname", 1);
  const std::string p = string_arg(vm, "path.dirname", vk_next_param(vm));
  std::string head = p.substr(0, p.rfind('/') + 1);
  if (head.find_first_not_of('/') != std::string::npos) {
    head.erase(head.find_last_not_of('/') + 1);
  }
  return text_value(vm, head);
}

vk_obj path_isabs(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.isabs", 1);
  const std::string p = string_arg(vm, "path.isabs", vk_next_param(vm));
  return vk_num(!p.empty() && p[0] == '/' ? 1 : 0);
}

// posixpath.normpath: "." and empty parts dropped, ".." taking back the
// part before it where there is one; two leading slashes are kept, as
// POSIX leaves their meaning to the system.
std::string normal_path(const std::string& path) {
  if (path.empty()) return ".";
  size_t slashes = path[0] == '/' ? 1 : 0;
  if (path.compare(0, 2, "//") == 0 && path.compare(0, 3, "///") != 0) slashes = 2;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != ".." || (slashes == 0 && parts.empty()) || (!parts.empty() && parts.back() == "..")) {
      parts.push_back(part);
    } else if (!parts.empty()) {
      parts.pop_back();
    }
  }
  std::string out(slashes, '/');
  for (size_t i = 0; i < parts.size(); i++) out += (i > 0 ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

vk_obj path_normpath(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.normpath", 1);
  return text_value(vm, normal_path(string_arg(vm, "path.normpath", vk_next_param(vm))));
}

vk_obj path_abspath(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.abspath", 1);
  std::string p = string_arg(vm, "path.abspath", vk_next_param(vm));
  if (p.empty() || p[0] != '/') {
    std::string cwd = current_folder(vm);
    join_onto(cwd, p);
    p = cwd;
  }
  return text_value(vm, normal_path(p));
}

// The status of the file at the path; false when there is none, a zero
// byte or a path too long included, as Python's tests answer False then.
bool status_of(vk_vm* vm, const char* who, struct stat& st) {
  const vk_obj v = vk_next_param(vm);
  const std::string p = string_arg(vm, who, v);
  if (p.find('\0') != std::string::npos || p.size() >= VK_PATH_BUFFER) return false;
  return stat(p.c_str(), &st) == 0;
}

vk_obj path_exists(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.exists", 1);
  struct stat st;
  return vk_num(status_of(vm, "path.exists", st) ? 1 : 0);
}

vk_obj path_isfile(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.isfile", 1);
  struct stat st;
  return vk_num(status_of(vm, "path.isfile", st) && S_ISREG(st.st_mode) ? 1 : 0);
}

vk_obj path_isdir(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.isdir", 1);
  struct stat st;
  return vk_num(status_of(vm, "path.isdir", st) && S_ISDIR(st.st_mode) ? 1 : 0);
}

// The status, or the error of os.stat.
struct stat status_or_error(vk_vm* vm, const char* who) {
  const path_arg path(vm, who, vk_next_param(vm));
  struct stat st;
  if (stat(path.text, &st) != 0) vk_system_error(vm, errno, path.text);
  return st;
}

vk_obj path_getsize(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.getsize", 1);
  return vk_num(static_cast<double>(status_or_error(vm, "path.getsize").st_size));
}

vk_obj path_getmtime(vk_vm* vm) {
  vk_args_at_most(vm, "os.path.getmtime", 1);
  const struct stat st = status_or_error(vm, "path.getmtime");
  return vk_num(static_cast<double>(st.st_mtim.tv_sec) +
                static_cast<double>(st.st_mtim.tv_nsec) * 1e-9);
}

const vk_named_routine os_functions[] = {
    {"getcwd", os_getcwd}, {"chdir", os_chdir},       {"listdir", os_listdir},
    {"mkdir", os_mkdir},   {"makedirs", os_makedirs}, {"remove", os_remove},
    {"unlink", os_remove}, {"rmdir", os_rmdir},       {"rename", os_rename},
    {"getenv", os_getenv}, {"system", vk_system},
};

const vk_named_routine path_functions[] = {
    {"join", path_join},         {"basename", path_basename}, {"dirname", path_dirname},
    {"isabs", path_isabs},       {"normpath", path_normpath}, {"abspath", path_abspath},
    {"exists", path_exists},     {"isfile", path_isfile},     {"isdir", path_isdir},
    {"getsize", path_getsize},   {"getmtime", path_getmtime},
};

const vk_module_text os_texts[] = {
    {"name", "posix"}, {"linesep", "\n"}, {"sep", "/"},      {"extsep", "."},
    {"pathsep", ":"},  {"curdir", "."},    {"pardir", ".."}, {"devnull", "/dev/null"},
};
// os.path has those from sep on.
constexpr size_t PATH_TEXTS_FROM = 2;

// environ, a dictionary of the environment as it was at the import, and
// path, the submodule.
void finish_os(vk_vm* vm, vk_obj os) {
  vk_obj env = vk_dict_new(vm);
  vk_set(vm, os, vk_str_lit("environ"), env);
  for (char** e = environ; *e; e++) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    const vk_obj key = vk_str_copy(vm, *e, eq - *e);
    vk_pin keep(vm, key);
    vk_set(vm, env, key, vk_str_copy(vm, eq + 1, static_cast<int64_t>(std::strlen(eq + 1))));
  }
  vk_obj path = vk_dict_new(vm);
  vk_set(vm, os, vk_str_lit("path"), path);
  vk_set(vm, path, vk_str_lit("__name__"), vk_str_lit("posixpath"));
  vk_set(vm, path, vk_str_lit("__dict__"), path);
  vk_fill_module(vm, path, "os.path", path_functions,
                 std::span<const vk_module_text>(os_texts).subspan(PATH_TEXTS_FROM));
}

}  // namespace

const vk_native_module vk_os_module = {"os", os_functions, {}, os_texts, finish_os};
