#pragma once
// What the commands share about the files they are given: a path shown in a message, and a
// whole file read with the message that says it could not be.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace velmo::app {

// The path in double quotes, shown safely (control bytes escaped, long names cut).
std::string quoted(const std::filesystem::path& path);

// The whole file, or nothing with "velmo: cannot read ..." on `err` (a directory included).
std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path,
                                               std::ostream& err);

}  // namespace velmo::app
