// docs/cli.md and the command line's own help agree: every option that `velmo CMD --help` lists
// is documented, and every option the page gives a command is one that command has.
//
// An option counts as documented for a command when it stands in a `velmo CMD ...` line (a
// synopsis, an example, an inline command) or, in a chapter about one command, in the first
// column of a table. Where the help or that table says an option is for one way of running
// ("Headless: ...", "Window: ..."), the other says the same. The help is read from the binary,
// command by command, down the tree of subcommands it lists, so a new command or option is checked
// with no change here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/project_doc.h"
#include "support/run_velmo.h"

namespace velmo::test {
namespace {

using Names = std::set<std::string>;

// One line of a help's option list: the names of one option ("-o,--output" gives two).
struct HelpEntry {
  Names names;
  std::string text;  // what the help says of it
};

struct Help {
  std::vector<HelpEntry> options;
  std::vector<std::string> subcommands;
};

// A command's path with one more word: "archive" and "list" give "archive list".
std::string joined(const std::string& command, const std::string& word) {
  if (command.empty()) return word;
  std::string out = command;
  out += ' ';
  out += word;
  return out;
}

// The option names in a piece of text, as a command line gives them.
Names option_names(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[(,|`])(--?[A-Za-z][A-Za-z0-9-]*))");
  Names out;
  for (std::sregex_iterator m(text.begin(), text.end(), option), e; m != e; ++m) {
    out.insert((*m)[1]);
  }
  return out;
}

Help read_help(const std::string& command) {
  Args args;
  std::istringstream words(command);
  for (std::string w; words >> w;) args.push_back(w);
  args.emplace_back("--help");
  const Outcome r = velmo(args);
  EXPECT_EQ(r.status, 0) << "velmo " << command << " --help";
  Help h;
  std::istringstream lines(r.out);
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == ':' && line[0] != ' ') {
      section = line;
      continue;
    }
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    const std::string first = line.substr(2, line.find(' ', 2) - 2);
    if (section == "Options:") {
      HelpEntry entry;
      // The text stands after the column of names, or on the next line when they fill it.
      const size_t gap = line.find("  ", 2);
      const size_t text = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
      if (text != std::string::npos) {
        entry.text = line.substr(text);
      } else if (std::string next; std::getline(lines, next)) {
        entry.text = next.substr(std::min(next.find_first_not_of(' '), next.size()));
      }
      std::istringstream names(first);
      for (std::string n; std::getline(names, n, ',');) {
        if (n != "-h" && n != "--help") entry.names.insert(n);
      }
      if (!entry.names.empty()) h.options.push_back(entry);
    } else if (section == "Subcommands:") {
      h.subcommands.push_back(first);
    }
  }
  return h;
}

// Every command's help, by its path: "" for velmo itself, "run", "archive list".
std::map<std::string, Help> help_tree() {
  std::map<std::string, Help> tree;
  std::vector<std::string> todo{""};
  while (!todo.empty()) {
    const std::string command = todo.back();
    todo.pop_back();
    const Help h = read_help(command);
    for (const std::string& sub : h.subcommands) {
      todo.push_back(joined(command, sub));
    }
    tree[command] = h;
  }
  return tree;
}

std::string cli_doc() {
  return project_doc("cli.md");
}

// The command a `velmo ...` line runs (the longest path of known commands its words start
// with) and the options it gives, up to a pipe or a comment.
void add_command_line(const std::string& text, const std::map<std::string, Help>& tree,
                      std::map<std::string, Names>& documented) {
  std::string line = text.substr(0, text.find_first_of("|#"));
  std::istringstream words(line.substr(std::string("velmo").size()));
  std::string command;
  for (std::string w; words >> w;) {
    const std::string longer = joined(command, w);
    if (!tree.contains(longer)) break;
    command = longer;
  }
  const Names names = option_names(line);
  documented[command].insert(names.begin(), names.end());
}

struct Documented {
  std::map<std::string, Names> options;           // by command
  std::map<std::string, std::string> table_text;  // "run --tick-hz": its table row's text
};

// The options the page documents, by command.
Documented documented_options(const std::map<std::string, Help>& tree) {
  const std::string doc = cli_doc();
  Documented d;
  std::map<std::string, Names>& documented = d.options;
  static const std::regex chapter_of_one("^# `velmo ([a-z]+)`$");
  static const std::regex inline_code("`(velmo [^`]*)`");
  std::istringstream lines(doc);
  std::string chapter;  // the command of a chapter about one command
  bool in_code = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) {
      in_code = !in_code;
      continue;
    }
    if (in_code) {
      if (line.rfind("velmo ", 0) == 0) add_command_line(line, tree, documented);
      continue;
    }
    std::smatch m;
    if (line.rfind("# ", 0) == 0) {
      chapter = std::regex_match(line, m, chapter_of_one) ? m[1].str() : "";
      continue;
    }
    if (!chapter.empty() && line.rfind("| `-", 0) == 0) {
      const size_t cell_end = line.find(" | ", 2);
      const Names names = option_names(line.substr(2, cell_end - 2));
      documented[chapter].insert(names.begin(), names.end());
      const size_t text_end = line.find(" | ", cell_end + 3);
      for (const std::string& n : names) {
        d.table_text.emplace(joined(chapter, n),
                             line.substr(cell_end + 3, text_end - cell_end - 3));
      }
    }
    for (std::sregex_iterator c(line.begin(), line.end(), inline_code), e; c != e; ++c) {
      add_command_line((*c)[1], tree, documented);
    }
  }
  return d;
}

// A command takes the options of the commands it stands under too (`velmo archive --key HEX
// list`), and its own are documented where its subcommands are.
std::string parent_of(const std::string& command) {
  const size_t space = command.rfind(' ');
  return space == std::string::npos ? "" : command.substr(0, space);
}

bool is_under(const std::string& command, const std::string& ancestor) {
  return ancestor.empty() || command == ancestor || command.rfind(ancestor + " ", 0) == 0;
}

TEST(CliDoc, EveryOptionOfEveryHelpIsDocumentedAndNoOtherIs) {
  const std::map<std::string, Help> tree = help_tree();
  // The walk reached the commands and their subcommands, and read their options.
  ASSERT_TRUE(tree.contains("run"));
  ASSERT_TRUE(tree.contains("archive unpack"));
  ASSERT_GT(tree.at("run").options.size(), 20u);
  const Documented d = documented_options(tree);
  const std::map<std::string, Names>& documented = d.options;
  ASSERT_TRUE(documented.contains("run"));
  ASSERT_TRUE(d.table_text.contains("run --max-work"));

  for (const auto& [command, help] : tree) {
    for (const HelpEntry& entry : help.options) {
      bool found = false;
      for (const auto& [doc_command, names] : documented) {
        if (!is_under(doc_command, command)) continue;
        for (const std::string& n : entry.names) found = found || names.contains(n);
      }
      EXPECT_TRUE(found) << "velmo " << command << " --help lists " << *entry.names.rbegin()
                         << ", which docs/cli.md does not document for it";
    }
  }
  for (const auto& [command, names] : documented) {
    for (const std::string& n : names) {
      if (n == "-h" || n == "--help") continue;
      bool found = false;
      for (std::string c = command;; c = parent_of(c)) {
        for (const HelpEntry& entry : tree.at(c).options) found = found || entry.names.contains(n);
        if (c.empty()) break;
      }
      EXPECT_TRUE(found) << "docs/cli.md gives velmo " << command << " the option " << n
                         << ", which its --help does not list";
    }
  }
  // The way of running an option is for, from the word its text starts with.
  const auto mode = [](const std::string& text) -> std::string {
    for (const char* m : {"Headless:", "Window:"}) {
      if (text.rfind(m, 0) == 0) return m;
    }
    return "for both ways of running";
  };
  for (const auto& [command, help] : tree) {
    for (const HelpEntry& entry : help.options) {
      for (const std::string& n : entry.names) {
        const auto row = d.table_text.find(joined(command, n));
        if (row == d.table_text.end()) continue;
        EXPECT_EQ(mode(entry.text), mode(row->second))
            << "velmo " << command << " " << n << ": --help says \"" << entry.text
            << "\", docs/cli.md \"" << row->second << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace velmo::test
