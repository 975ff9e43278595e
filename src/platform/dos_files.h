#pragma once
// Where the DOS layer finds the files the program names: the game and save directories on the
// host (what a run uses), or files held in memory (the fuzzer and the tests, which then touch
// no disk). Both follow the same naming rules (dos_path.h); open never creates a file, as DOS
// open does not: create does, and rename replaces its target in one step, so that a save can
// be written aside and then put in place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

struct DosName;
struct DosPath;

class DosFile {
 public:
  virtual ~DosFile() = default;
  // From the current position, which moves past what was read or written.
  virtual std::size_t read(std::span<uint8_t> out) = 0;
  virtual std::size_t write(std::span<const uint8_t> in) = 0;
  // A new position from the start; false when the host refuses it.
  virtual bool seek(int64_t position) = 0;
  virtual int64_t position() = 0;
  virtual int64_t size() = 0;
  // Why the last read or write came short, in the host's words; empty when it gave none.
  virtual std::string failure() const { return {}; }
};

struct DosOpenResult {
  std::unique_ptr<DosFile> file;
  uint16_t error = 0;  // a DOS error code when there is no file
};

class DosDirectory {
 public:
  virtual ~DosDirectory() = default;
  // The file the program's name means, opened for reading (access 0), writing (1) or both (2).
  virtual DosOpenResult open(std::string_view name, uint8_t access) = 0;
  // A new empty file of that name opened for both, or the existing one cut to nothing.
  virtual DosOpenResult create(std::string_view name) = 0;
  // A new empty file opened for both, only if nothing of that name is there (not even a
  // symbolic link, which is never followed): file_exists otherwise.
  virtual DosOpenResult create_new(std::string_view name) = 0;
  // Renames a file; a file of the new name is replaced. Both names must lead to the same
  // directory (the game or the save directory). 0, or a DOS error code.
  virtual uint16_t rename(std::string_view from, std::string_view to) = 0;
  virtual uint16_t remove(std::string_view name) = 0;
  // Why the last call that failed did, in the host's words ("the file system is read-only"),
  // beside the DOS error code the program sees; empty when the host gave none.
  virtual std::string failure() const { return {}; }
};

// The game directory and the save directory (empty: the game directory) on the host. Every
// name is opened beneath its directory: a symbolic link may lead elsewhere inside it, but one
// that leads out (or is absolute) is refused as a file not found, with a message naming it.
class HostDirectory final : public DosDirectory {
 public:
  // `diagnostics` receives the messages (standard error when null).
  HostDirectory(std::filesystem::path game_dir, std::filesystem::path save_dir,
                std::ostream* diagnostics = nullptr);
  DosOpenResult open(std::string_view name, uint8_t access) override;
  DosOpenResult create(std::string_view name) override;
  DosOpenResult create_new(std::string_view name) override;
  uint16_t rename(std::string_view from, std::string_view to) override;
  uint16_t remove(std::string_view name) override;
  std::string failure() const override { return failure_; }

 private:
  DosOpenResult open_file(std::string_view name, int flags, uint8_t access);
  void refuse_link(const DosPath& path) const;
  // Keeps the host's reason for the failure being returned.
  uint16_t failed(uint16_t dos_code, std::string reason);

  std::filesystem::path game_dir_;
  std::filesystem::path save_dir_;
  std::ostream* diagnostics_;
  std::string failure_;
};

// Files in memory under their paths ("DATA/FILE.BIN", "/" between the parts). A program may
// rewrite and extend the files it opens; what it wrote stays readable here.
class MemoryDirectory final : public DosDirectory {
 public:
  using Files = std::map<std::string, std::vector<uint8_t>>;
  Files game;
  // The save directory, where flag0 to flag9 live; without one they are game files.
  std::optional<Files> save;

  DosOpenResult open(std::string_view name, uint8_t access) override;
  DosOpenResult create(std::string_view name) override;
  DosOpenResult create_new(std::string_view name) override;
  uint16_t rename(std::string_view from, std::string_view to) override;
  uint16_t remove(std::string_view name) override;

 private:
  Files& files_of(const DosName& name);
};

}  // namespace velmo::platform
