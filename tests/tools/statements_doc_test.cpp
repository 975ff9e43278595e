// docs/statements.md describes exactly the statements and system names the tools know, and
// every example in it assembles.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "format/statement_table.h"
#include "format/system_names.h"
#include "support/assemble.h"
#include "support/project_doc.h"

namespace velmo::test {
namespace {

using format::Operands;
using format::StatementInfo;

std::string statements_doc() {
  return project_doc("statements.md");
}

std::string_view layout_name(Operands o) {
  switch (o) {
    case Operands::none:
      return "none";
    case Operands::args:
      return "args";
    case Operands::flag_values:
      return "flag_values";
    case Operands::expr_values:
      return "expr_values";
    case Operands::var_expr:
      return "var_expr";
    case Operands::var_expr_values:
      return "var_expr_values";
    case Operands::if_chain:
      return "if_chain";
    case Operands::while_loop:
      return "while_loop";
  }
  return "?";
}

// The code as a heading writes it: "0A", "04 15", or "1B or 04 10" with the one-byte form.
std::string code_text(const StatementInfo& s) {
  char buf[16];
  if (!s.extended) {
    std::snprintf(buf, sizeof buf, "%02X", s.code);
  } else if (format::has_short_form(s)) {
    std::snprintf(buf, sizeof buf, "%02X or 04 %02X",
                  format::first_short_extended + (s.code - format::first_extended_code), s.code);
  } else {
    std::snprintf(buf, sizeof buf, "04 %02X", s.code);
  }
  return buf;
}

// The number of arguments as an "Operands: `args` (...)" line gives it.
std::string count_text(const StatementInfo& s) {
  std::string t = s.min_args == s.max_args ? std::to_string(s.max_args)
                  : s.min_args == 0
                      ? "at most " + std::to_string(s.max_args)
                      : std::to_string(s.min_args) + " to " + std::to_string(s.max_args);
  return s.or_none ? t + " or none" : t;
}

struct Section {
  std::string code;
  std::string layout;  // from the "Operands: `...`" line
  std::string count;   // what follows `args` there in parentheses
  std::string body;    // everything up to the next heading
};

// The `### `MNEMONIC` (CODE)` sections of the statement part.
std::map<std::string, Section> statement_sections(const std::string& doc) {
  const std::string part = doc.substr(0, doc.find("\n## System names"));
  const std::regex heading(R"(\n### `([A-Z_]+)` \(([^)]+)\)\n)");
  const std::regex layout(R"(^\s*Operands: `([a-z_]+)`(?: \(([^)]*)\))?)");
  std::map<std::string, Section> out;
  std::vector<std::smatch> hits;
  for (std::sregex_iterator m(part.begin(), part.end(), heading), e; m != e; ++m) {
    hits.push_back(*m);
  }
  for (size_t i = 0; i < hits.size(); ++i) {
    const auto begin = static_cast<size_t>(hits[i].position(0) + hits[i].length(0));
    size_t end = i + 1 < hits.size() ? static_cast<size_t>(hits[i + 1].position(0)) : part.size();
    end = std::min(end, part.find("\n## ", begin));
    Section s{hits[i][2], "", "", part.substr(begin, end - begin)};
    std::smatch l;
    if (std::regex_search(s.body, l, layout)) {
      s.layout = l[1];
      s.count = l[2];
    }
    EXPECT_TRUE(out.emplace(hits[i][1], s).second) << "twice: " << hits[i][1];
  }
  return out;
}

TEST(StatementsDoc, EveryStatementOfTheTableHasItsSectionAndNoOther) {
  const std::map<std::string, Section> sections = statement_sections(statements_doc());
  std::vector<const StatementInfo*> table;
  table.reserve(format::statements.size() + format::ext_statements.size());
  for (const StatementInfo& s : format::statements) table.push_back(&s);
  for (const StatementInfo& s : format::ext_statements) table.push_back(&s);

  for (const StatementInfo* s : table) {
    const std::string name(s->mnemonic);
    SCOPED_TRACE(name);
    const auto it = sections.find(name);
    ASSERT_NE(it, sections.end()) << "no section";
    EXPECT_EQ(it->second.code, code_text(*s));
    EXPECT_EQ(it->second.layout, layout_name(s->operands));
    EXPECT_EQ(it->second.count, s->operands == Operands::args ? count_text(*s) : "");
    // Its examples show the statement itself.
    const std::regex used("\\b" + name + "\\b");
    bool shown = false;
    for (const std::string& ex : fenced_blocks(it->second.body)) {
      shown = shown || std::regex_search(ex, used);
    }
    EXPECT_TRUE(shown) << "no example";
  }
  for (const auto& [name, section] : sections) {
    EXPECT_NE(format::statement_named(name), nullptr) << "not a statement: " << name;
  }
  EXPECT_EQ(sections.size(), table.size());
}

// The statements with sub-commands tabulate them; TRANSITION its ten arguments.
TEST(StatementsDoc, SubCommandsAreTabulated) {
  const std::map<std::string, Section> sections = statement_sections(statements_doc());
  const std::map<std::string, int> lowest_rows{
      {"ANIM", 7}, {"PALETTE", 3}, {"POINTER", 3}, {"SAVE_LOAD", 2}, {"MUSIC", 5}};
  for (const auto& [name, last] : lowest_rows) {
    SCOPED_TRACE(name);
    const auto it = sections.find(name);
    ASSERT_NE(it, sections.end());
    EXPECT_NE(it->second.body.find("| sub-command | effect |"), std::string::npos);
    for (int k = 0; k <= last; ++k) {
      const std::regex row("\n\\| (" + std::to_string(k) + "|[^|\n]*\\b" + std::to_string(k) +
                           "\\b[^|\n]*) \\|");
      EXPECT_TRUE(std::regex_search(it->second.body, row)) << "no row for " << k;
    }
  }
  const std::string& transition = sections.at("TRANSITION").body;
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NE(transition.find("\n| " + std::to_string(k) + " | "), std::string::npos) << k;
  }
}

TEST(StatementsDoc, SystemNamesMatchTheTableBothWays) {
  const std::string doc = statements_doc();
  const size_t at = doc.find("\n## System names");
  ASSERT_NE(at, std::string::npos);
  const std::string part = doc.substr(at);
  const std::regex row(R"(\n\| `([a-z_0-9]+)` \| ([0-9A-F]{4}) \| *([0-9]*) *\|)");
  std::map<std::string, std::pair<int, int>> rows;
  for (std::sregex_iterator m(part.begin(), part.end(), row), e; m != e; ++m) {
    const std::string word = (*m)[3];
    rows[(*m)[1]] = {std::stoi((*m)[2], nullptr, 16), word.empty() ? -1 : std::stoi(word)};
  }
  for (const format::SystemName& n : format::system_names()) {
    const std::string name(n.name);
    SCOPED_TRACE(name);
    const auto it = rows.find(name);
    ASSERT_NE(it, rows.end()) << "not documented";
    EXPECT_EQ(it->second.first, n.offset);
    EXPECT_EQ(it->second.second, n.word);
  }
  for (const auto& [name, place] : rows) {
    EXPECT_NE(format::find_system_name(name), nullptr) << "no such name: " << name;
  }
  EXPECT_EQ(rows.size(), format::system_names().size());
}

TEST(StatementsDoc, EveryExampleAssembles) {
  const std::vector<std::string> examples = fenced_blocks(statements_doc());
  EXPECT_GE(examples.size(), 39u);
  const std::string labels =
      "greeting: .sjisz \"hi\"\nhandler: .byte 2\ndoors: .hitend\nname_label: .sjisz \"a\"\n";
  for (const std::string& ex : examples) {
    SCOPED_TRACE(ex);
    std::string source = labels;
    source += ".code\n";
    source += ex;
    source += "END\n";
    EXPECT_FALSE(assemble_script(source).empty());
  }
}

}  // namespace
}  // namespace velmo::test
