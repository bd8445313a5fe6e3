// A module's files and their cache: the image `import m` runs comes from
// m.vkc while that file is the compiled form of m.py as it is now, else
// m.py is compiled and the image written to m.vkc for the next run; a
// m.vkc without a m.py is run as it is.
//
// A cache is the compiled form of its source when its modification time
// equals the source's to the nanosecond: a new cache is stamped with the
// time its source had before it was read, so any later edit, one made while
// the compile ran included, makes the times differ. The cache is written to
// a temporary file beside it and renamed over it, so an import running at
// the same time reads the old cache or the new one, never a part of one; a
// cache that cannot be read whole or is no sound image is compiled again.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "builtins/builtins.h"
#include "builtins/modules.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/module.h"

namespace {

// Names tried for the temporary file before the cache is left unwritten.
constexpr int TEMP_NAMES = 16;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

struct fd_closer {
  int fd;
  ~fd_closer() { close(fd); }
};

// The image held by the cache file vkc if it is the compiled form of the
// source whose status is src: a regular file stamped with the source's
// time, read whole, holding a sound image. None otherwise.
vk_obj fresh_cache(vk_vm* vm, const char* vkc, const struct stat& src) {
  const int fd = open(vkc, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return vk_none;
  const fd_closer closer{fd};
  // Status and bytes come from the one open file: a cache renamed into
  // place meanwhile is not mixed with the one that was there.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !same_time(st.st_mtim, src.st_mtim) ||
      st.st_size > INT32_MAX) {
    return vk_none;
  }
  vk_obj image = vk_str_alloc(vm, st.st_size);
  int64_t got = 0;
  while (got < st.st_size) {
    const ssize_t n = read(fd, image.text() + got, static_cast<size_t>(st.st_size - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  vk_gc_adopt(vm, image);
  return got == st.st_size && vk_image_sound(image) ? image : vk_none;
}

// Writes all n bytes at p to fd. A write past the file size limit (ulimit
// -f) raises SIGXFSZ, which would end the process: the signal is held back
// while the cache is written, and dropped when this write caused it, so a
// cache too large to write is only not written.
bool write_whole(int fd, const char* p, size_t n) {
  sigset_t xfsz, before;
  sigemptyset(&xfsz);
  sigaddset(&xfsz, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &xfsz, &before);
  bool written = true;
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      written = false;
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  if (!written && errno == EFBIG) {
    const timespec now = {0, 0};
    sigtimedwait(&xfsz, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

// The new cache file of vkc while it is written: a temporary file in the
// same folder, named vkc + ".PID-N.tmp" and created exclusively, so that no
// file or link already at that name is ever opened. Unless install renames
// it over vkc, it is removed again however the compile ends. A cache that
// cannot be made or written is not an error: the module still runs from
// the image just compiled.
class cache_writer {
 public:
  // Made before the source is read: see settled.
  explicit cache_writer(const char* vkc) : vkc_(vkc) {
    for (int n = 0; n < TEMP_NAMES; n++) {
      const int len =
          std::snprintf(temp_, sizeof temp_, "%s.%ld-%d.tmp", vkc, static_cast<long>(getpid()), n);
      if (len < 0 || len >= static_cast<int>(sizeof temp_)) break;
      fd_ = open(temp_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    // The name is only this writer's to remove once it made the file.
    if (fd_ < 0) temp_[0] = '\0';
    if (fd_ >= 0 && fstat(fd_, &made_) != 0) discard();
  }
  ~cache_writer() { discard(); }
  cache_writer(const cache_writer&) = delete;
  cache_writer& operator=(const cache_writer&) = delete;

  // Writes image, stamps it for the source whose status (taken before it
  // was read) is src, and renames it over the cache.
  void install(vk_obj image, const struct stat& src) {
    if (fd_ < 0) return;
    // A source that may still change within its time stamp gets a stamp a
    // nanosecond before its own: the next import compiles it again.
    timespec stamp = src.st_mtim;
    if (!settled(src)) {
      if (stamp.tv_nsec > 0) {
        stamp.tv_nsec--;
      } else {
        stamp.tv_sec--;
        stamp.tv_nsec = 999999999;
      }
    }
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    // Flushed before the rename: after a crash the cache is the old file or
    // the whole new one, never a file of zeros (a sound, empty image).
    bool done = write_whole(fd_, image.text(), static_cast<size_t>(image.len())) &&
                futimens(fd_, times) == 0 && fsync(fd_) == 0;
    done = close(fd_) == 0 && done;
    fd_ = -1;
    if (done && rename(temp_, vkc_) == 0) temp_[0] = '\0';
  }

 private:
  // Whether every edit made after the source was read changes its time:
  // true when this file, made before the read, has a later time than the
  // source. Time stamps are rounded to a step of the file system (2
  // seconds on some); the cache's own file system rounds this file as it
  // rounds the source when they share it, and elsewhere a 2-second margin
  // covers the coarsest step.
  bool settled(const struct stat& src) const {
    timespec bar = src.st_mtim;
    if (made_.st_dev != src.st_dev) bar.tv_sec += 2;
    return later(made_.st_mtim, bar);
  }

  void discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (temp_[0] != '\0') unlink(temp_);
    temp_[0] = '\0';
  }

  const char* vkc_;
  char temp_[VK_PATH_BUFFER] = {};
  int fd_ = -1;
  struct stat made_ = {};
};

}  // namespace

vk_obj vk_module_file_image(vk_vm* vm, vk_obj name) {
  vk_pin keep_name(vm, name);
  const vk_obj py = vk_add(vm, name, vk_str_lit(".py"));
  vk_pin keep_py(vm, py);
  const vk_obj vkc = vk_add(vm, name, vk_str_lit(".vkc"));
  vk_pin keep_vkc(vm, vkc);
  char py_path[VK_PATH_BUFFER];
  char vkc_path[VK_PATH_BUFFER];
  vk_cstr(vm, py, py_path, VK_PATH_BUFFER);
  vk_cstr(vm, vkc, vkc_path, VK_PATH_BUFFER);
  struct stat src;
  if (stat(py_path, &src) != 0) {
    // A module shipped as its image alone.
    struct stat st;
    if (stat(vkc_path, &st) != 0) return vk_none;
    vk_params_of(vm, 1, vkc);
    return vk_load(vm);
  }
  const vk_obj cached = fresh_cache(vm, vkc_path, src);
  if (cached.is(VK_STRING)) return cached;
  cache_writer cache(vkc_path);
  vk_params_of(vm, 1, py);
  const vk_obj text = vk_load(vm);
  vk_pin keep_text(vm, text);
  const vk_obj image =
      vk_call_in_module(vm, "py2bc", "compile_module", vk_params_of(vm, 2, text, py));
  if (image.is(VK_STRING)) cache.install(image, src);
  return image;
}
