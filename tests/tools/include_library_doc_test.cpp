// docs/include-library.md describes every procedure the library defines, and its example
// assembles against the library without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/project_doc.h"
#include "tools/asm/assembler.h"
#include "tools/asm/includes.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

const fs::path library = fs::path(VELMO_TEST_DIR) / ".." / "share" / "include";

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(IncludeLibraryDoc, EveryProcedureOfTheLibraryIsInTheTableOfItsFile) {
  const std::string doc = project_doc("include-library.md");
  const std::regex defproc(R"(^\s*DEFPROC (\d+),)", std::regex::multiline);
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(library / "velmo")) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    const size_t section = doc.find("\n## `velmo/" + name + "`\n");
    ASSERT_NE(section, std::string::npos) << "no section";
    const std::string part = doc.substr(section, doc.find("\n## ", section + 1) - section);
    // The procedure numbers the table's first column names: "| 10, ..." or "| 38, 39, 32 to 35,
    // ...".
    std::set<int> described;
    const std::regex row(R"(\n\| ([0-9, to]+),? [a-z\"])");
    for (std::sregex_iterator m(part.begin(), part.end(), row), end; m != end; ++m) {
      const std::string numbers = (*m)[1];
      const std::regex number(R"((\d+)(?: to (\d+))?)");
      for (std::sregex_iterator n(numbers.begin(), numbers.end(), number); n != end; ++n) {
        const int first = std::stoi((*n)[1]);
        const int last = (*n)[2].matched ? std::stoi((*n)[2]) : first;
        for (int k = first; k <= last; ++k) described.insert(k);
      }
    }
    const std::string text = read_text(e.path()).value_or("");
    std::set<int> defined;
    for (std::sregex_iterator m(text.begin(), text.end(), defproc), end; m != end; ++m) {
      defined.insert(std::stoi((*m)[1]));
    }
    EXPECT_FALSE(defined.empty());
    EXPECT_EQ(described, defined);
  }
  EXPECT_EQ(files, 2);
}

TEST(IncludeLibraryDoc, TheExampleAssemblesAgainstTheLibrary) {
  const std::vector<std::string> blocks = fenced_blocks(project_doc("include-library.md"));
  ASSERT_FALSE(blocks.empty());
  for (const std::string& block : blocks) {
    const tools::ExpandedSource x =
        tools::expand_includes("example.vs", block, read_text, {library});
    ASSERT_TRUE(x.ok()) << x.errors.front();
    const tools::AssemblyResult r = tools::assemble(x.text);
    EXPECT_TRUE(r.ok()) << tools::format_error("example.vs", r.errors.front());
    EXPECT_TRUE(r.warnings.empty()) << tools::format_warning("example.vs", r.warnings.front());
  }
}

}  // namespace
}  // namespace velmo::test
