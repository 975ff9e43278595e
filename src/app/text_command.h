#pragma once
// `velmo text extract|insert|check`: its options (filled by cli.cpp) and what it does.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

namespace velmo::app {

struct TextOptions {
  std::filesystem::path po;                   // insert, check: the PO file read
  std::vector<std::filesystem::path> inputs;  // extract, insert: compiled scripts or archives
  std::filesystem::path output;               // extract: the PO file; insert: a file or folder
  uint8_t key = 0x00;                         // the archives' directory key
  std::optional<std::filesystem::path> font16;
  std::optional<std::filesystem::path> font8;
};

// Return the process exit status. extract, insert: 0 done, 1 an input was refused or a file
// could not be read or written. check: 0 nothing to fix, 1 something to fix (or a file could
// not be read).
int run_text_extract(const TextOptions& options, std::ostream& err);
int run_text_insert(const TextOptions& options, std::ostream& err);
int run_text_check(const TextOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
