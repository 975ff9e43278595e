#include "platform/dos_beneath.h"

#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

namespace velmo::platform {
namespace {

// The kernel's own limit on links in one lookup.
constexpr int max_links = 40;

int by_kernel(int root, const std::filesystem::path& relative, int flags, unsigned mode) {
#ifdef __EMSCRIPTEN__
  // WebAssembly has no such system call: the walk by components does the work.
  (void)root, (void)relative, (void)flags, (void)mode;
  return -ENOSYS;
#else
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH;
  const long fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -errno;
#endif
}

void push_parts(std::deque<std::string>& todo, const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

// The directories walked into so far; the first is the root, which the walk does not own.
class Walk {
 public:
  explicit Walk(int root) : dirs_{root} {}
  ~Walk() {
    for (std::size_t i = 1; i < dirs_.size(); ++i) close(dirs_[i]);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  int current() const { return dirs_.back(); }
  bool at_root() const { return dirs_.size() == 1; }
  void enter(int fd) { dirs_.push_back(fd); }
  void leave() {
    close(dirs_.back());
    dirs_.pop_back();
  }

 private:
  std::vector<int> dirs_;
};

int by_components(int root, const std::filesystem::path& relative, int flags, unsigned mode) {
  std::deque<std::string> todo;
  push_parts(todo, relative.string());
  if (relative.is_absolute()) return -EXDEV;
  Walk walk(root);
  int links = 0;
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (walk.at_root()) return -EXDEV;
      walk.leave();
      continue;
    }
    // O_PATH with O_NOFOLLOW opens a link itself, so that it can be read instead of followed.
    const int fd = openat(walk.current(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && todo.empty() && (flags & O_CREAT) != 0) {
      // A new file in the directory the walk has reached; were a link put there since,
      // O_NOFOLLOW refuses it.
      const int file = openat(walk.current(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      return file >= 0 ? file : -errno;
    }
    if (fd < 0) return -errno;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return -error;
    }
    if (S_ISLNK(st.st_mode) && todo.empty() && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
      // A new file is asked for: the link itself takes the name, as open(2) tells.
      close(fd);
      return -EEXIST;
    }
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlinkat(fd, "", target, sizeof target);
      const int error = errno;
      close(fd);
      if (n < 0) return -error;
      if (++links > max_links) return -ELOOP;
      if (n > 0 && target[0] == '/') return -EXDEV;
      push_parts(todo, std::string(target, static_cast<std::size_t>(n)));
      continue;
    }
    if (todo.empty()) {
      close(fd);
      // Were the entry swapped for a link since, O_NOFOLLOW refuses it.
      const int file = openat(walk.current(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      return file >= 0 ? file : -errno;
    }
    if (!S_ISDIR(st.st_mode)) {
      close(fd);
      return -ENOTDIR;
    }
    walk.enter(fd);
  }
  // Nothing left: the path named a directory reached by the walk (or the root itself).
  const int fd = openat(walk.current(), ".", flags | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

}  // namespace

int open_beneath(int root, const std::filesystem::path& relative, int flags, BeneathWalk walk,
                 unsigned mode) {
  if (walk == BeneathWalk::kernel_if_available) {
    const int fd = by_kernel(root, relative, flags, mode);
    if (fd != -ENOSYS) return fd;
  }
  return by_components(root, relative, flags, mode);
}

}  // namespace velmo::platform
