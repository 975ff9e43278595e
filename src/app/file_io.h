#pragma once
// What the commands share about the files they are given: a path shown in a message, and a
// whole file read with the message that says it could not be.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::app {

// The path in double quotes, shown safely (control bytes escaped, long names cut).
std::string quoted(const std::filesystem::path& path);

// The whole file, if it is a regular file of at most `limit` bytes (at most limit + 1 bytes are
// read), or nothing with "velmo: cannot read ..." and the reason on `err`. `kind` names what
// the file is for the message of a file that is too large ("a compiled script").
std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path, std::size_t limit,
                                               std::string_view kind, std::ostream& err);

// A file whose reader checks its size itself still has to fit in memory.
inline constexpr std::size_t any_file_limit = std::size_t{1} << 30;
std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path,
                                               std::ostream& err);

// "velmo: cannot read "FILE": it PROBLEM", as read_bytes says it.
void report_unreadable(const std::filesystem::path& path, const std::string& problem,
                       std::ostream& err);

}  // namespace velmo::app
