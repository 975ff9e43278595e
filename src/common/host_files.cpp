#include "common/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace velmo {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now, so that an error of the close is seen: 0, or the error number.
  int close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0, or the error number of the first write that failed.
int write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A device or a FIFO: written into, as a terminal or a pipe is (never blocking on a FIFO that
// nobody reads).
std::string write_into(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return error_text(errno);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  int error = write_all(fd.get(), bytes);
  const int closed = fd.close();
  if (error == 0) error = closed;
  return error == 0 ? std::string() : error_text(error);
}

// Makes a new file beside `path` that nothing else can stand at: O_EXCL refuses an entry of
// that name, a symbolic link included.
int make_temporary(const std::filesystem::path& path, std::filesystem::path& temp) {
  static unsigned counter = 0;
  const std::filesystem::path dir = path.parent_path();
  for (int tries = 0; tries < 100; ++tries) {
    temp = dir / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                  std::to_string(counter++) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_directory(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A file system that cannot flush a directory has nothing more to make durable.
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::string error_text(int error) {
  switch (error) {
    case ENOENT:
      return "no such file or directory";
    case ENOTDIR:
      return "a file stands where a directory should be";
    case EISDIR:
      return "a directory is in the way";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case ENOSPC:
      return "no space is left on the disk";
    case EDQUOT:
      return "the disk quota is used up";
    case EFBIG:
      return "the file would grow too large";
    case EEXIST:
      return "something of that name is already there";
    case ELOOP:
      return "too many symbolic links, or a link where none may be";
    case EXDEV:
      return "it leads out of its directory";
    case EMFILE:
    case ENFILE:
      return "too many files are open";
    case ENXIO:
      return "no one reads from it";
    case EIO:
      return "an input/output error";
    default:
      return std::strerror(error);
  }
}

int open_regular_file(const std::filesystem::path& path, std::string& problem) {
  // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    problem = errno == ENOENT ? "does not exist" : "cannot be opened (" + error_text(errno) + ")";
    return -1;
  }
  // The descriptor itself is asked, so that nothing can be put at the path in between.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    problem = "cannot be read (" + error_text(errno) + ")";
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    problem = "is a directory";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "is no regular file (a device, a FIFO or a socket)";
    return -1;
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  problem.clear();
  return fd.release();
}

FileBytes read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  FileBytes result;
  const Fd fd(open_regular_file(path, result.problem));
  if (fd.get() < 0) return result;
  // The size the file claims is only a first guess at the buffer, and never a large one; the
  // reads decide.
  constexpr std::size_t first_guess_max = std::size_t{1} << 24;
  struct stat st {};
  ::fstat(fd.get(), &st);
  const auto claimed = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
  result.bytes.resize(std::min({claimed, limit, first_guess_max}) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == result.bytes.size()) {
      if (got > limit) break;
      result.bytes.resize(std::min(limit + 1, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd.get(), result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.problem = "cannot be read (" + error_text(errno) + ")";
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) {
    result.problem = "is larger than " + std::to_string(limit) + " bytes";
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(got);
  return result;
}

std::string write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                             OtherTarget other) {
  struct stat st {};
  if (other == OtherTarget::write_into && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return write_into(path, bytes);
  }
  std::filesystem::path temp;
  Fd fd(make_temporary(path, temp));
  if (fd.get() < 0) return error_text(errno);
  int error = write_all(fd.get(), bytes);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  const int closed = fd.close();
  if (error == 0) error = closed;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error_text(error);
  }
  sync_directory(path);
  return {};
}

}  // namespace velmo
