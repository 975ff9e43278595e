// docs/translating.md is run as it stands: every command of its `sh` blocks, in order, in a
// folder holding the demo's archives, must succeed (a command the page expects to fail stands
// negated with `!`), and the PO entry it shows is the one the extract wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/project_doc.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// The contents of each block that opens with "```sh".
std::string shell_blocks(const std::string& text) {
  std::string out;
  for (size_t at = text.find("```sh\n"); at != std::string::npos;) {
    const size_t end = text.find("\n```", at + 6);
    out += text.substr(at + 6, end - at - 6) + "\n";
    at = text.find("```sh\n", end + 4);
  }
  return out;
}

TEST(TranslatingDoc, ItsCommandsRunInOrder) {
  const std::string doc = project_doc("translating.md");
  const std::string commands = shell_blocks(doc);
  ASSERT_NE(commands.find("velmo text insert"), std::string::npos);
  const TempDir work;
  for (const char* name : {"velm0.dat", "velm1.dat"}) {
    fs::copy_file(fs::path(VELMO_DEMO_GAME_DIR) / name, work / name);
  }
  work.write("walk.sh", "set -e\nset -x\n" + commands);
  const std::string bin = fs::path(VELMO_BINARY).parent_path().string();
  const std::string run =
      "cd '" + work.path().string() + "' && PATH='" + bin + "':\"$PATH\" sh walk.sh >log.txt 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << read_text(work / "log.txt");

  // The entry the page shows, but for its msgstr, which the page then fills in.
  const size_t shown = doc.find("#. SHOP.SCR");
  ASSERT_NE(shown, std::string::npos);
  const std::string entry = doc.substr(shown, doc.find("msgstr", shown) - shown);
  EXPECT_NE(read_text(work / "starlight.po").find(entry), std::string::npos) << entry;
}

}  // namespace
}  // namespace velmo::test
