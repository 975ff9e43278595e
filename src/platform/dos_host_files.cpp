#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <utility>

#include "platform/dos.h"
#include "platform/dos_beneath.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace velmo::platform {
namespace {

class HostFile final : public DosFile {
 public:
  explicit HostFile(std::FILE* stream) : stream_(stream) {}
  ~HostFile() override { std::fclose(stream_); }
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
    // Other handles on the same file see what was written at once, as through the DOS cache.
    std::fflush(stream_);
    return put;
  }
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

}  // namespace

HostDirectory::HostDirectory(std::filesystem::path game_dir, std::filesystem::path save_dir,
                             std::ostream* diagnostics)
    : game_dir_(std::move(game_dir)), save_dir_(std::move(save_dir)), diagnostics_(diagnostics) {}

DosOpenResult HostDirectory::open(std::string_view name, uint8_t access) {
  const std::optional<DosPath> path = locate_dos_name(name, game_dir_, save_dir_);
  if (!path) return {nullptr, dos_error::path_not_found};
  // The directory itself was chosen by the user, so a link there is followed.
  const Descriptor root(::open(path->base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return {nullptr, dos_error::path_not_found};

  // Non-blocking, so that a pipe does not stall the program before it is refused below.
  const int flags = (access == 0 ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK;
  Descriptor fd(open_beneath(root.get(), path->relative, flags));
  if (fd.get() == -EXDEV || fd.get() == -ELOOP) {
    (diagnostics_ != nullptr ? *diagnostics_ : std::cerr)
        << "velmo: " << path->full().string()
        << " is not opened: a symbolic link leads out of its directory\n";
    return {nullptr, dos_error::file_not_found};
  }
  if (fd.get() == -ENOENT || fd.get() == -ENOTDIR) {
    const std::filesystem::path parent = path->relative.parent_path();
    const Descriptor dir(parent.empty() ? ::dup(root.get())
                                        : open_beneath(root.get(), parent, O_PATH | O_DIRECTORY));
    return {nullptr, dir.get() >= 0 ? dos_error::file_not_found : dos_error::path_not_found};
  }
  if (fd.get() < 0) return {nullptr, dos_error::access_denied};

  // Directories, and devices or pipes that would block the whole program, are not files.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {nullptr, dos_error::access_denied};
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd.get(), access == 0 ? "rb" : "r+b");
  if (stream == nullptr) return {nullptr, dos_error::access_denied};
  fd.release();
  return {std::make_unique<HostFile>(stream), 0};
}

}  // namespace velmo::platform
