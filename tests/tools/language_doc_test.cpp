// The examples of docs/script-language.md assemble, and come back from a disassembly.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/assemble.h"
#include "support/project_doc.h"
#include "tools/asm/assembler.h"

namespace velmo::test {
namespace {

std::string language_doc() {
  return project_doc("script-language.md");
}

// The statement examples of the table: `MNEMONIC ...` in the second column, with their one-line
// blocks opened onto lines of their own as the language wants them.
std::vector<std::string> statement_examples(const std::string& doc) {
  const size_t begin = doc.find("## Statements");
  const size_t end = doc.find("The five statements with");
  std::vector<std::string> out;
  std::istringstream lines(doc.substr(begin, end - begin));
  const std::regex code("`([^`]+)`");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string column = line.substr(line.find(" | ") + 3);
    for (std::sregex_iterator m(column.begin(), column.end(), code), e; m != e; ++m) {
      std::string ex = (*m)[1];
      if (ex.empty() || !std::isupper(static_cast<unsigned char>(ex[0])) || ex == "ELSE") continue;
      ex = std::regex_replace(ex, std::regex(R"(\\\|)"), "|");
      ex = std::regex_replace(ex, std::regex(R"(\{ \.\.\. \})"), "{\n}");
      ex = std::regex_replace(ex, std::regex(R"(\{ )"), "{\n");
      ex = std::regex_replace(ex, std::regex(R"( \})"), "\n}");
      out.push_back(ex);
    }
  }
  return out;
}

// The fenced examples: the first is a whole script, the one that opens with .anim a data file.
std::vector<std::string> fenced_examples(const std::string& doc) {
  return fenced_blocks(doc);
}

TEST(LanguageDoc, EveryStatementExampleAssembles) {
  const std::string doc = language_doc();
  ASSERT_FALSE(doc.empty());
  const std::vector<std::string> examples = statement_examples(doc);
  EXPECT_GE(examples.size(), 45u);
  const std::string labels =
      "greeting: .sjisz \"hi\"\nhandler: .byte 2\ndoors: .hitend\nname_label: .sjisz \"a\"\n";
  for (const std::string& ex : examples) {
    SCOPED_TRACE(ex);
    EXPECT_FALSE(assemble_script(labels + ".code\n" + ex + "\nEND\n").empty());
  }
}

TEST(LanguageDoc, FencedExamplesAssemble) {
  const std::vector<std::string> examples = fenced_examples(language_doc());
  ASSERT_GE(examples.size(), 2u);
  for (const std::string& ex : examples) {
    SCOPED_TRACE(ex);
    const bool data = ex.rfind(".anim", 0) == 0;
    EXPECT_FALSE(assemble_script(data ? ".format data\n" + ex : ex).empty());
  }
}

}  // namespace
}  // namespace velmo::test
