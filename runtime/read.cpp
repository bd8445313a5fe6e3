#include "runtime/read.h"

#include <sys/stat.h>

#include <cstdint>

#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/string.h"

namespace {

// A block of the state's memory that goes back however the reading ends.
class buffer {
 public:
  explicit buffer(vk_vm* vm) : vm_(vm) {}
  ~buffer() { vk_mem_free(vm_, data_, cap_); }
  buffer(const buffer&) = delete;
  buffer& operator=(const buffer&) = delete;

  // Reads f to its end, in charged pieces.
  void fill(std::FILE* f) {
    for (;;) {
      if (size_ == cap_) grow();
      const size_t room = cap_ - size_;
      const size_t n = std::fread(data_ + size_, 1, room < VK_WORK_PIECE ? room : VK_WORK_PIECE, f);
      if (n == 0) return;
      size_ += n;
      vk_charge_bytes(vm_, static_cast<int64_t>(n));
    }
  }
  vk_obj text() const { return vk_str_copy(vm_, data_, static_cast<int64_t>(size_)); }

 private:
  // The block doubles, counted and refused past the cap; past the length
  // of a string, the string's own refusal.
  void grow() {
    if (size_ >= static_cast<size_t>(INT32_MAX)) vk_str_alloc(vm_, static_cast<int64_t>(size_) + 1);
    const size_t cap = cap_ ? 2 * cap_ : size_t{1} << 16;
    data_ = static_cast<char*>(vk_mem_realloc(vm_, data_, cap_, cap));
    cap_ = cap;
  }

  vk_vm* vm_;
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

}  // namespace

vk_obj vk_read_all(vk_vm* vm, std::FILE* f, bool* failed) {
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    vk_str_draft s(vm, st.st_size);
    const int64_t size = st.st_size;
    int64_t got = 0;
    while (got < size) {
      const int64_t want = size - got < VK_WORK_PIECE ? size - got : VK_WORK_PIECE;
      const size_t n = std::fread(s.text() + got, 1, static_cast<size_t>(want), f);
      got += static_cast<int64_t>(n);
      vk_charge_bytes(vm, static_cast<int64_t>(n));
      if (static_cast<int64_t>(n) < want) break;
    }
    *failed = std::ferror(f) != 0;
    // A file that shrank since its size was read gives what it still has,
    // never trailing zero bytes it does not hold.
    return vk_str_slice(vm, s.adopt(), 0, static_cast<int32_t>(got));
  }
  buffer b(vm);
  b.fill(f);
  *failed = std::ferror(f) != 0;
  return b.text();
}
