// The history file. Each change reads the whole file under an exclusive
// lock and writes it back trimmed only when it has grown past the cap, so
// sessions running side by side add their lines without losing each
// other's, and the file never holds more than the cap.
#include "cli/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// An open file, closed (and so unlocked) at the end of the scope. Only a
// regular file is kept: a pipe or a device named as the history would
// make the prompt wait on it (opened without waiting, to find that out).
class history_fd {
 public:
  history_fd(const std::string& path, int flags)
      : fd_(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600)) {
    struct stat file;
    if (fd_ >= 0 && (fstat(fd_, &file) != 0 || !S_ISREG(file.st_mode))) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~history_fd() {
    if (fd_ >= 0) close(fd_);
  }
  history_fd(const history_fd&) = delete;
  history_fd& operator=(const history_fd&) = delete;
  // Takes the lock, waiting a second at most: a lock another process keeps
  // longer than a moment leaves the file to it.
  bool lock(int how) const {
    if (fd_ < 0) return false;
    for (int tries = 0; tries < 100; ++tries) {
      if (flock(fd_, how | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      usleep(10000);
    }
    return false;
  }
  bool read_all(std::string& text) const {
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
    }
  }
  bool write_at(const std::string& text, off_t at) const {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = pwrite(fd_, text.data() + done, text.size() - done,
                               at + static_cast<off_t>(done));
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) done += static_cast<size_t>(n);
    }
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The file's lines, empty ones left out.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.emplace_back(text, at, end - at);
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::string cli_history_path() {
  if (const char* path = std::getenv("VELKOR_HISTORY")) return path;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.velkor_history" : std::string();
}

std::vector<std::string> cli_history_load(const std::string& path) {
  if (path.empty()) return {};
  const history_fd file(path, O_RDONLY);
  std::string text;
  if (!file.lock(LOCK_SH) || !file.read_all(text)) return {};
  std::vector<std::string> lines = lines_of(text);
  if (lines.size() > cli_history_size) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(cli_history_size));
  }
  return lines;
}

void cli_history_append(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  const history_fd file(path, O_RDWR | O_CREAT);
  std::string text;
  if (!file.lock(LOCK_EX) || !file.read_all(text)) return;
  std::vector<std::string> lines = lines_of(text);
  if (lines.size() < cli_history_size) {
    // A last line left without its end (a session that stopped half-way)
    // is ended first, so the new line stays a line of its own.
    const bool ended = text.empty() || text.back() == '\n';
    file.write_at((ended ? "" : "\n") + line + '\n', static_cast<off_t>(text.size()));
    return;
  }
  std::string kept;
  for (size_t i = lines.size() + 1 - cli_history_size; i < lines.size(); ++i) {
    kept += lines[i];
    kept += '\n';
  }
  kept += line;
  kept += '\n';
  // Written whole, the file is cut to its new end; a failure on the way
  // is passed over, as every other is.
  if (file.write_at(kept, 0)) ftruncate(file.fd(), static_cast<off_t>(kept.size()));
}
