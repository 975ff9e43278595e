// What a headless start of velmo loads: only the C library's own. Every shared library is
// opened, mapped and relocated by each start, so the libraries that only some commands need
// (the window's, the synthesizer's, gettext's) are loaded when those commands run, and the
// rest are linked in.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/env_var.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

// The file names of the libraries the dynamic loader reported opening (LD_DEBUG=libs:
// "file=NAME [0];  needed by ...", the name as asked for or as found).
std::vector<std::string> loaded_libraries(const std::string& loader_log) {
  std::vector<std::string> names;
  std::istringstream lines(loader_log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("file=");
    if (at == std::string::npos) continue;
    const size_t end = line.find_first_of(" [", at);
    names.push_back(std::filesystem::path(line.substr(at + 5, end - at - 5)).filename());
  }
  return names;
}

bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

TEST(StartupLibraries, AHeadlessRunLoadsNoLibraryOnlyOtherCommandsNeed) {
  const TempDir dir;
  // The code offset and one block end: a script that ends at once.
  std::vector<uint8_t> script = {0x02, 0x01};
  script.resize(script.size() + 256, 0);
  script.push_back(0x00);
  dir.write("ends.scr", script);

  Outcome run;
  {
    const EnvVar debug("LD_DEBUG", "libs");
    run = velmo({"run", "--headless", "ends.scr"}, dir.path());
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> loaded = loaded_libraries(run.err);
  ASSERT_FALSE(loaded.empty()) << "no loader log: " << run.err;

  // Loaded when a window opens, music plays or a PO file is read or written.
  std::vector<std::string> not_wanted = {"libSDL2", "libfluidsynth", "libgettextpo",
                                         "libunistring"};
  // Linked in, except in the sanitizer build, whose runtime wants the shared ones.
  if (!sanitized_build()) {
    not_wanted.insert(not_wanted.end(),
                      {"libstdc++", "libgcc_s", "libpng", "libfreetype", "libz", "libbrotli"});
  }
  for (const std::string& name : loaded) {
    for (const std::string& prefix : not_wanted) {
      EXPECT_FALSE(name.starts_with(prefix)) << name << " is loaded by a headless start";
    }
  }
}

}  // namespace
}  // namespace velmo::test
