#pragma once
// `velmo save show|diff`: its options (filled by cli.cpp) and what it does.

#include <filesystem>
#include <iosfwd>

namespace velmo::app {

struct SaveOptions {
  std::filesystem::path input;   // show: the file; diff: the first file
  std::filesystem::path second;  // diff: the second file
  bool json = false;             // show: JSON instead of text
};

// 0 shown; 1 the file could not be read or is shorter than a state block.
int run_save_show(const SaveOptions& options, std::ostream& out, std::ostream& err);
// As diff does: 0 the blocks are the same, 1 they differ, 2 a file could not be read or is
// shorter than a state block.
int run_save_diff(const SaveOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
