#pragma once
// Files of the host as every reader and writer of velmo takes them. A whole file is read only
// when it is a regular file, and never past the most its format can hold, so that a device, a
// FIFO or a huge file is refused at once instead of blocking or filling memory. A whole file is
// written into a new temporary file beside its place and renamed over it, so that a failed
// write leaves what stood there as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmo {

// The host's error number as the end of a message, e.g. "the file system is read-only".
std::string error_text(int error);

// Opens `path` for reading, never blocking on a FIFO or a device. Returns the descriptor, or
// -1 with `problem` set to why ("does not exist", "is a directory", "is no regular file ...",
// "cannot be opened (...)"), to follow the file's name in a message.
int open_regular_file(const std::filesystem::path& path, std::string& problem);

struct FileBytes {
  std::vector<uint8_t> bytes;
  std::string problem;  // empty when `bytes` is the whole file
  bool ok() const { return problem.empty(); }
};

// The whole regular file, if it holds at most `limit` bytes; at most limit + 1 bytes are read,
// whatever size the file claims. A larger file: "is larger than N bytes".
FileBytes read_regular_file(const std::filesystem::path& path, std::size_t limit);

enum class OtherTarget : uint8_t {
  replace,     // whatever stands at the path is replaced by the new file
  write_into,  // a device or FIFO at the path is written to, not replaced (a dump to /dev/stdout)
};

// Puts `bytes` at `path` as a new file: written into a temporary file made exclusively beside
// it, flushed to the disk, renamed over the path, the directory flushed. What stands at the path
// is replaced, never opened: a symbolic link there is replaced, not followed. Returns why it
// failed, as error_text gives it (the path itself is then untouched and no temporary file is
// left), or empty.
std::string write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                             OtherTarget other = OtherTarget::replace);

}  // namespace velmo
