// docs/first-game.md: its scripts and events file written where it says, its commands run with
// the built velmo in that order, and what it shows of their output found in what they print.
// So the game it teaches assembles without a warning, packs, and plays headless to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/project_doc.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A command line as the page writes it: words separated by spaces, no quoting.
Args words_of(const std::string& line) {
  Args out;
  std::istringstream in(line.substr(std::string("velmo ").size()));
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool is_command_block(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (!l.empty() && l.rfind("velmo ", 0) != 0) return false;
  }
  return !lines.empty();
}

// Each line of the shown output, but "...", stands in the printed output in the same order,
// as part of one of its lines.
void expect_shown(const std::vector<std::string>& shown, const std::string& printed) {
  const std::vector<std::string> lines = lines_of(printed);
  size_t at = 0;
  for (const std::string& want : shown) {
    if (want == "..." || want.empty()) continue;
    while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
    EXPECT_LT(at, lines.size()) << "not printed (in this order): " << want << "\n" << printed;
    if (at == lines.size()) return;
    ++at;
  }
}

TEST(FirstGameDoc, TheGameOfThePageIsMadeAndPlayedByItsCommands) {
  const std::string doc = project_doc("first-game.md");
  ASSERT_FALSE(doc.empty());
  TempDir dir;
  for (const char* picture : {"village.png", "hill.png"}) {
    ASSERT_NE(doc.find(std::string("demo/pictures/") + picture), std::string::npos) << picture;
    fs::copy_file(fs::path(VELMO_DEMO_SOURCE_DIR) / "pictures" / picture, dir / picture);
  }
  const std::regex file_block(R"(^[;#] ([a-z_]+\.(vs|events)):)");
  int files = 0;
  int commands = 0;
  int outputs = 0;
  bool after_command = false;
  Outcome last;
  for (const std::string& block : fenced_blocks(doc)) {
    const std::vector<std::string> lines = lines_of(block);
    std::smatch name;
    if (!lines.empty() && std::regex_search(lines.front(), name, file_block)) {
      dir.write(name[1].str(), block);
      ++files;
      after_command = false;
    } else if (is_command_block(lines)) {
      for (const std::string& line : lines) {
        if (line.empty()) continue;
        SCOPED_TRACE(line);
        ASSERT_EQ(line.find('"'), std::string::npos) << "quoted words are not run";
        const Args args = words_of(line);
        if (args.front() == "run") {
          ASSERT_NE(std::find(args.begin(), args.end(), "--headless"), args.end());
        }
        last = velmo(args, dir.path());
        ASSERT_EQ(last.status, 0) << last.err;
        // The page's game is clean: no warning from any tool, no message from the run.
        EXPECT_EQ(last.err, "");
        ++commands;
      }
      after_command = true;
    } else {
      ASSERT_TRUE(after_command) << "a block that is no file, command or output:\n" << block;
      expect_shown(lines, last.out);
      ++outputs;
      after_command = false;
    }
  }
  EXPECT_EQ(files, 3);  // the two scripts and the events file
  EXPECT_GE(commands, 10);
  EXPECT_GE(outputs, 4);
  // The headless run went through to the end of the second scene, where it took its picture.
  EXPECT_TRUE(fs::is_regular_file(dir / "end.png"));
  EXPECT_TRUE(fs::is_regular_file(dir / "flag1"));
}

}  // namespace
}  // namespace velmo::test
