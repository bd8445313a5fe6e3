// Files, processes and the host system: file objects, whole-file transfer,
// file tests, shell commands, sleep and input.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "builtins/builtins.h"
#include "builtins/process.h"
#include "builtins/system_error.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/read.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "vm/std_streams.h"
#include "vm/wait.h"

namespace {

constexpr int32_t WORD_MAX = 5000;

// A raise is a C++ exception, so every stream a routine opens is closed by
// a destructor on the way out.
struct stream_closer {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using file_handle = std::unique_ptr<FILE, stream_closer>;

// The streams `open` opened and `close` has not closed yet, each with the
// heap part of the data value made for it. A script can put any value under
// "__file_pointer__"; a method only trusts a data value whose stream is here
// and whose heap part is the one made with it, so a closed stream, a failed
// open or a stream address reused by a later open is never touched.
// Each stream also notes what its mode lets it do.
struct open_stream {
  const _vk_data* data;
  bool readable;
  bool writable;
};
using stream_table = std::unordered_map<FILE*, open_stream>;

stream_table& open_streams(vk_vm* vm) {
  if (!vm->open_streams) vm->open_streams = new stream_table;
  return *static_cast<stream_table*>(vm->open_streams);
}

// What a file object's method does with its stream.
enum class use { read, write, close };

// The open stream of the file object self for the use, or "ValueError: I/O
// operation on closed file." (Python's words), or io.UnsupportedOperation
// when the stream was not opened for the use.
FILE* stream_of(vk_vm* vm, vk_obj self, use u) {
  vk_obj entry = vk_get(vm, self, vk_str_lit("__file_pointer__"));
  if (entry.tag() == VK_DATA && entry.subtype() == VK_FILE_SUBTYPE) {
    auto* f = static_cast<FILE*>(entry.data()->ptr);
    auto it = open_streams(vm).find(f);
    if (it != open_streams(vm).end() && it->second.data == entry.data()) {
      if (u == use::read && !it->second.readable) vk_raise_msg(vm, "io.UnsupportedOperation: not readable");
      if (u == use::write && !it->second.writable) vk_raise_msg(vm, "io.UnsupportedOperation: not writable");
      return f;
    }
  }
  vk_raise_msg(vm, "ValueError: I/O operation on closed file.");
}

// The argument at index i of params, read in place.
vk_obj param_at(vk_vm* vm, int32_t i) {
  if (i >= vm->params.list()->len) vk_raise_error(vm, VK_E_MISSING_ARGUMENT);
  return _vk_list_at(vm, vm->params.list(), i);
}

// A path, mode or command argument as a zero-terminated text of at most
// VK_PATH_BUFFER - 1 bytes.
void take_path(vk_vm* vm, vk_obj v, char* buf) {
  vk_cstr(vm, vk_type(vm, VK_STRING, v), buf, VK_PATH_BUFFER);
}

std::string bytes_of(vk_obj s) { return std::string(s.text(), static_cast<size_t>(s.len())); }

bool is_trim_space(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The white space of the formatted read: the trimmed set and vertical tab.
bool is_word_space(int c) { return c == 11 || (c != EOF && is_trim_space(static_cast<char>(c))); }

// Leading and trailing tab, line feed, form feed, carriage return and space
// removed; vertical tab stays.
std::string vk_trim_space(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_trim_space(s[a])) a++;
  while (b > a && is_trim_space(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// Starts the command of run_command or run with its output on a pipe. A
// zero byte would cut the command short. Standard output is flushed before
// a command starts (here and in system), so that what the script printed so
// far comes before the command's own output when stdout is a file or a pipe.
void start_command(vk_vm* vm, vk_child& child, vk_obj cmd, const char* routine) {
  std::string text = bytes_of(vk_type(vm, VK_STRING, cmd));
  if (text.find('\0') != std::string::npos) {
    vk_raise_msg(vm, "ValueError: embedded null byte");
  }
  vk_stdout_flush(vm, routine);
  if (!child.start(text.c_str(), true)) vk_system_error(vm, errno);
}

// Appends what a read gave to text that becomes a string, refused once it
// could no longer be one.
void gather(vk_vm* vm, std::string& out, const char* p, size_t n) {
  out.append(p, n);
  if (out.size() > static_cast<size_t>(INT32_MAX)) vk_str_too_long(vm);
}

// Writes all of s to f a piece at a time, each piece charged as work;
// false when a write fell short.
bool write_all(vk_vm* vm, FILE* f, vk_obj s) {
  bool written = true;
  vk_in_pieces(vm, s.len(), [&](int64_t at, int64_t len) {
    const auto n = static_cast<size_t>(len);
    written = std::fwrite(s.text() + at, 1, n, f) == n && written;
  });
  return written;
}

// The next byte of standard input, waited for as the waits are (an
// interrupt cuts it short). Bytes the stream holds already, and the end of
// input once met, are taken without a wait: the test for held bytes is the
// one getc's own inline form makes.
int next_input_byte(vk_vm* vm) {
  flockfile(stdin);
  const bool ready = stdin->_IO_read_ptr < stdin->_IO_read_end || feof_unlocked(stdin);
  funlockfile(stdin);
  if (!ready) vk_wait(vm, STDIN_FILENO, POLLIN, nullptr);
  return std::getchar();
}

}  // namespace

void vk_close_streams(vk_vm* vm) {
  if (!vm->open_streams) return;
  for (const auto& entry : open_streams(vm)) std::fclose(entry.first);
  delete &open_streams(vm);
  vm->open_streams = nullptr;
}

vk_obj vk_open(vk_vm* vm) {
  char path[VK_PATH_BUFFER];
  char mode[VK_PATH_BUFFER];
  take_path(vm, param_at(vm, 0), path);
  take_path(vm, param_at(vm, 1), mode);
  vk_obj f = vk_object(vm);
  vk_set(vm, f, vk_str_lit("read"), vk_fnc_bound(vm, f, vk_file_read));
  vk_set(vm, f, vk_str_lit("write"), vk_fnc_bound(vm, f, vk_file_write));
  vk_set(vm, f, vk_str_lit("close"), vk_fnc_bound(vm, f, vk_file_close));
  // Closed again if the data value cannot be made.
  file_handle stream(std::fopen(path, mode));
  if (!stream) vk_system_error(vm, errno, path);
  vk_obj handle = vk_data_new(vm, VK_FILE_SUBTYPE, stream.get());
  const bool plus = std::strchr(mode, '+') != nullptr;
  open_streams(vm)[stream.get()] = {handle.data(), mode[0] == 'r' || plus, mode[0] != 'r' || plus};
  stream.release();
  vk_set(vm, f, vk_str_lit("__file_pointer__"), handle);
  vk_set(vm, f, vk_str_lit("_data"), vk_str_lit("driftwood"));
  return f;
}

vk_obj vk_file_read(vk_vm* vm) {
  vk_obj self = vk_next_param(vm);
  FILE* f = stream_of(vm, self, use::read);
  std::string out;
  char piece[4096];
  for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) {
    gather(vm, out, piece, n);
    vk_charge_bytes(vm, static_cast<int64_t>(n));
  }
  return vk_str_copy_work(vm, out.data(), static_cast<int64_t>(out.size()));
}

vk_obj vk_file_write(vk_vm* vm) {
  vk_obj self = vk_next_param(vm);
  vk_obj s = vk_type(vm, VK_STRING, param_at(vm, 0));
  // Finding the stream may run a "__get__" hook, which refills the
  // argument list that held s.
  vk_pin keep(vm, s);
  FILE* f = stream_of(vm, self, use::write);
  write_all(vm, f, s);
  return vk_none;
}

vk_obj vk_file_close(vk_vm* vm) {
  vk_obj self = vk_next_param(vm);
  FILE* f = stream_of(vm, self, use::close);
  open_streams(vm).erase(f);
  std::fclose(f);
  return vk_none;
}

vk_obj vk_load(vk_vm* vm) {
  char path[VK_PATH_BUFFER];
  take_path(vm, vk_next_param(vm), path);
  file_handle f(std::fopen(path, "rb"));
  if (!f) vk_system_error(vm, errno, path);
  bool failed = false;
  vk_obj s = vk_read_all(vm, f.get(), &failed);
  if (failed) vk_system_error(vm, errno, path);
  return s;
}

vk_obj vk_save(vk_vm* vm) {
  char path[VK_PATH_BUFFER];
  take_path(vm, vk_next_param(vm), path);
  vk_obj data = vk_next_typed(vm, VK_STRING);
  file_handle f(std::fopen(path, "wb"));
  if (!f) vk_system_error(vm, errno, path);
  const bool written = write_all(vm, f.get(), data);
  if (std::fclose(f.release()) != 0 || !written) vk_system_error(vm, errno, path);
  return vk_none;
}

vk_obj vk_exists(vk_vm* vm) {
  char path[VK_PATH_BUFFER];
  take_path(vm, vk_next_param(vm), path);
  struct stat st;
  return vk_num(stat(path, &st) == 0 ? 1 : 0);
}

vk_obj vk_mtime(vk_vm* vm) {
  char path[VK_PATH_BUFFER];
  take_path(vm, vk_next_param(vm), path);
  struct stat st;
  if (stat(path, &st) != 0) vk_system_error(vm, errno, path);
  return vk_num(static_cast<double>(st.st_mtime));
}

vk_obj vk_system(vk_vm* vm) {
  char cmd[VK_PATH_BUFFER];
  take_path(vm, vk_next_param(vm), cmd);
  vk_stdout_flush(vm, "vk_system");
  vk_child child;
  if (!child.start(cmd, false)) return vk_num(-1);
  return vk_num(child.wait(vm));
}

vk_obj vk_run_command(vk_vm* vm) {
  vk_child child;
  start_command(vm, child, vk_next_param(vm), "vk_run_command");
  // The output is text: it ends at its first zero byte. What follows is
  // read, so that the command runs to its end, but not kept.
  std::string out;
  bool ended = false;
  char buf[4096];
  for (size_t n; (n = child.read(vm, buf, sizeof buf)) > 0;) {
    vk_charge_bytes(vm, static_cast<int64_t>(n));
    if (ended) continue;
    const auto* zero = static_cast<const char*>(std::memchr(buf, 0, n));
    gather(vm, out, buf, zero ? static_cast<size_t>(zero - buf) : n);
    ended = zero != nullptr;
  }
  child.wait(vm);
  std::string trimmed = vk_trim_space(out);
  return vk_str_copy_work(vm, trimmed.data(), static_cast<int64_t>(trimmed.size()));
}

vk_obj vk_run_builtin(vk_vm* vm) {
  vk_child child;
  start_command(vm, child, vk_next_param(vm), "vk_run");
  // The command's output goes on byte for byte, as it comes.
  char buf[4096];
  for (size_t n; (n = child.read(vm, buf, sizeof buf)) > 0;) {
    vk_stdout_write(vm, buf, n, "vk_run");
  }
  child.wait(vm);
  return vk_none;
}

vk_obj vk_sleep(vk_vm* vm) {
  const double seconds = vk_next_typed(vm, VK_NUMBER).num();
  // Whole seconds, as an unsigned int: a longer sleep, an infinite one or
  // NaN would be a different sleep than asked.
  constexpr double limit = static_cast<double>(UINT_MAX) + 1;
  if (!std::isfinite(seconds) || seconds >= limit) {
    vk_raise_msg(vm, "ValueError: seconds out of range");
  }
  timespec deadline;
  vk_wait(vm, -1, 0, vk_deadline_after(deadline, std::trunc(seconds)));
  return vk_none;
}

vk_obj vk_input(vk_vm* vm) {
  vk_obj prompt = vk_next_typed(vm, VK_STRING);
  vk_stdout_write(vm, prompt.text(), static_cast<size_t>(prompt.len()), "vk_input");
  vk_stdout_flush(vm, "vk_input");
  // One word as the formatted read of a string takes it: white space
  // skipped, then at most 5000 bytes up to the next white space, which is
  // left in the stream. End of input before a word gives the empty string.
  int c = next_input_byte(vm);
  while (is_word_space(c)) c = next_input_byte(vm);
  std::string word;
  while (c != EOF && !is_word_space(c)) {
    word.push_back(static_cast<char>(c));
    if (static_cast<int32_t>(word.size()) == WORD_MAX) break;
    c = next_input_byte(vm);
  }
  if (is_word_space(c)) std::ungetc(c, stdin);
  // A signal may have cut a read short without a wait to see it.
  vk_interrupt_point(vm);
  return vk_str_copy_work(vm, word.data(), static_cast<int64_t>(word.size()));
}
