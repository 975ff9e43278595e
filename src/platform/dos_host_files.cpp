#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include "common/host_files.h"
#include "platform/dos.h"
#include "platform/dos_beneath.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace velmo::platform {
namespace {

class HostFile final : public DosFile {
 public:
  explicit HostFile(std::FILE* stream) : stream_(stream) {}
  ~HostFile() override {
    // What was written reaches the disk before the file is closed, so that a save renamed
    // into place afterwards is whole even if the machine goes down.
    if (written_) fsync(fileno(stream_));
    std::fclose(stream_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::size_t read(std::span<uint8_t> out) override {
    turn(LastOp::read);
    return out.empty() ? 0 : std::fread(out.data(), 1, out.size(), stream_);
  }
  std::size_t write(std::span<const uint8_t> in) override {
    turn(LastOp::write);
    if (in.empty()) return 0;
    const std::size_t put = std::fwrite(in.data(), 1, in.size(), stream_);
    written_ = true;
    // Other handles on the same file see what was written at once, as through the DOS cache.
    // A full disk may show only here: then nothing counts as written.
    const bool flushed = std::fflush(stream_) == 0;
    if (put < in.size() || !flushed) failure_ = error_text(errno);
    return flushed ? put : 0;
  }
  std::string failure() const override { return failure_; }
  bool seek(int64_t position) override {
    last_ = LastOp::none;
    return std::fseek(stream_, static_cast<long>(position), SEEK_SET) == 0;
  }
  int64_t position() override { return std::ftell(stream_); }
  int64_t size() override {
    // Found without losing the position.
    const long current = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_END);
    const long end = std::ftell(stream_);
    std::fseek(stream_, current, SEEK_SET);
    return end;
  }

 private:
  // stdio needs a seek between a read and a write on the same stream; the last direction
  // tells when one is due.
  enum class LastOp : uint8_t { none, read, write };
  void turn(LastOp next) {
    if (last_ != LastOp::none && last_ != next) std::fseek(stream_, 0, SEEK_CUR);
    last_ = next;
  }

  std::FILE* stream_;
  LastOp last_ = LastOp::none;
  bool written_ = false;
  std::string failure_;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The directory that holds `relative`, opened beneath `root`; -errno when there is none.
int open_parent(int root, const std::filesystem::path& relative, int flags = O_PATH) {
  const std::filesystem::path parent = relative.parent_path();
  if (parent.empty()) {
    const int fd = ::openat(root, ".", flags | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  return open_beneath(root, parent, flags | O_DIRECTORY);
}

// What a file opened for the program turned out to be, when it is no file.
std::string not_a_file(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? "a directory is in the way"
                             : "it is no regular file (a device, a FIFO or a socket)";
}

}  // namespace

HostDirectory::HostDirectory(std::filesystem::path game_dir, std::filesystem::path save_dir,
                             std::ostream* diagnostics)
    : game_dir_(std::move(game_dir)), save_dir_(std::move(save_dir)), diagnostics_(diagnostics) {}

DosOpenResult HostDirectory::open(std::string_view name, uint8_t access) {
  // Non-blocking, so that a pipe does not stall the program before it is refused below.
  return open_file(name, (access == 0 ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK, access);
}

DosOpenResult HostDirectory::create(std::string_view name) {
  return open_file(name, O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK, 2);
}

DosOpenResult HostDirectory::create_new(std::string_view name) {
  return open_file(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_NONBLOCK, 2);
}

uint16_t HostDirectory::failed(uint16_t dos_code, std::string reason) {
  failure_ = std::move(reason);
  return dos_code;
}

DosOpenResult HostDirectory::open_file(std::string_view name, int flags, uint8_t access) {
  failure_.clear();
  const std::optional<DosPath> path = locate_dos_name(name, game_dir_, save_dir_);
  if (!path) return {nullptr, failed(dos_error::path_not_found, "the name leads nowhere")};
  // The directory itself was chosen by the user, so a link there is followed.
  const Descriptor root(::open(path->base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    return {nullptr, failed(dos_error::path_not_found,
                            "the directory " + path->base.string() + ": " + error_text(errno))};
  }

  constexpr unsigned new_file_mode = 0666;  // less the user's umask
  Descriptor fd(open_beneath(root.get(), path->relative, flags, BeneathWalk::kernel_if_available,
                             new_file_mode));
  if (fd.get() == -EXDEV || fd.get() == -ELOOP) {
    refuse_link(*path);
    return {nullptr,
            failed(dos_error::file_not_found, "a symbolic link leads out of its directory")};
  }
  if (fd.get() == -ENOENT || fd.get() == -ENOTDIR) {
    const std::string why = error_text(-fd.get());
    const Descriptor dir(open_parent(root.get(), path->relative));
    return {nullptr,
            failed(dir.get() >= 0 ? dos_error::file_not_found : dos_error::path_not_found, why)};
  }
  if (fd.get() == -EEXIST) return {nullptr, failed(dos_error::file_exists, error_text(EEXIST))};
  if (fd.get() < 0) return {nullptr, failed(dos_error::access_denied, error_text(-fd.get()))};

  // Directories, and devices or pipes that would block the whole program, are not files.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0)
    return {nullptr, failed(dos_error::access_denied, error_text(errno))};
  if (!S_ISREG(st.st_mode)) return {nullptr, failed(dos_error::access_denied, not_a_file(st))};
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd.get(), access == 0 ? "rb" : "r+b");
  if (stream == nullptr) return {nullptr, failed(dos_error::access_denied, error_text(errno))};
  fd.release();
  return {std::make_unique<HostFile>(stream), 0};
}

uint16_t HostDirectory::rename(std::string_view from, std::string_view to) {
  failure_.clear();
  const std::optional<DosPath> old_path = locate_dos_name(from, game_dir_, save_dir_);
  const std::optional<DosPath> new_path = locate_dos_name(to, game_dir_, save_dir_);
  if (!old_path || !new_path) return failed(dos_error::path_not_found, "the name leads nowhere");
  if (old_path->base != new_path->base) {
    return failed(dos_error::not_same_device, "the names lead to different directories");
  }
  const Descriptor root(::open(old_path->base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return failed(dos_error::path_not_found, error_text(errno));
  // The entries themselves are renamed (a link is not followed), in directories reached
  // beneath the base; the new one is opened to be read, so that it can be flushed.
  const Descriptor old_dir(open_parent(root.get(), old_path->relative));
  const Descriptor new_dir(open_parent(root.get(), new_path->relative, O_RDONLY));
  if (old_dir.get() < 0 || new_dir.get() < 0) {
    if (old_dir.get() == -EXDEV || new_dir.get() == -EXDEV) refuse_link(*old_path);
    return failed(dos_error::path_not_found,
                  error_text(old_dir.get() < 0 ? -old_dir.get() : -new_dir.get()));
  }
  if (renameat(old_dir.get(), old_path->relative.filename().c_str(), new_dir.get(),
               new_path->relative.filename().c_str()) != 0) {
    return failed(errno == ENOENT ? dos_error::file_not_found : dos_error::access_denied,
                  error_text(errno));
  }
  // The new name is on the disk too before the program goes on, so that a save it made
  // survives the machine going down.
  fsync(new_dir.get());
  return 0;
}

uint16_t HostDirectory::remove(std::string_view name) {
  failure_.clear();
  const std::optional<DosPath> path = locate_dos_name(name, game_dir_, save_dir_);
  if (!path) return failed(dos_error::path_not_found, "the name leads nowhere");
  const Descriptor root(::open(path->base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return failed(dos_error::path_not_found, error_text(errno));
  const Descriptor dir(open_parent(root.get(), path->relative));
  if (dir.get() < 0) return failed(dos_error::path_not_found, error_text(-dir.get()));
  if (unlinkat(dir.get(), path->relative.filename().c_str(), 0) != 0) {
    return failed(errno == ENOENT ? dos_error::file_not_found : dos_error::access_denied,
                  error_text(errno));
  }
  return 0;
}

void HostDirectory::refuse_link(const DosPath& path) const {
  (diagnostics_ != nullptr ? *diagnostics_ : std::cerr)
      << "velmo: " << path.full().string()
      << " is not opened: a symbolic link leads out of its directory\n";
}

}  // namespace velmo::platform
