#pragma once
// Starting the velmo binary of the build from a test: its exit status and what it printed.

#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace velmo::test {

using Args = std::vector<std::string>;

struct Outcome {
  int status = -1;  // the exit status; -1 when the process did not exit by itself
  std::string out;
  std::string err;
};

std::string read_text(const std::filesystem::path& file);
Bytes read_bytes(const std::filesystem::path& file);

// Starts velmo with `args` in `cwd` (default: ours), standard input from /dev/null, and waits
// for it; a run that has not ended after a minute is killed and fails the test.
Outcome velmo(const Args& args, const std::filesystem::path& cwd = {});

}  // namespace velmo::test
