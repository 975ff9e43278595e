#pragma once
// `velmo asm` and `velmo disasm`: their options (filled by cli.cpp) and what they do.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

namespace velmo::app {

struct AsmOptions {
  std::filesystem::path source;
  std::filesystem::path output;
  // Where `.include` looks after the including file's directory, before the installed library.
  std::vector<std::filesystem::path> include_dirs;
};

struct DisasmOptions {
  std::filesystem::path script;
  std::optional<std::filesystem::path> output;  // standard output when not given
};

// Return the process exit status: 0 done, 1 the input was refused or a file could not be
// read or written.
int run_asm(const AsmOptions& options, std::ostream& err);
int run_disasm(const DisasmOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
