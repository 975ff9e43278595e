// `.include` lines: the included file's lines in place, names relative to the including file,
// every line traced back to its file, and the errors of includes that cannot be expanded.
#include "tools/asm/includes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmo::tools {
namespace {

namespace fs = std::filesystem;

struct Files {
  std::map<fs::path, std::string> files;
  SourceReader reader() const {
    return [this](const fs::path& p) -> std::optional<std::string> {
      const auto it = files.find(p.lexically_normal());
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

TEST(Includes, IncludedLinesStandInPlaceAndKeepTheirOrigin) {
  Files f;
  f.files["game/lib/menu.vsi"] = "DEFPROC 38, { }\n.include \"../common.vsi\" ; shared\nLET M = 1";
  f.files["game/common.vsi"] = "LET C = 2\n";
  const ExpandedSource x = expand_includes(
      "game/start.vs", "  .include \"lib/menu.vsi\"\n.code\n\nLET A = 1\n", f.reader());
  ASSERT_TRUE(x.ok()) << x.errors.front();
  EXPECT_EQ(x.text, "DEFPROC 38, { }\nLET C = 2\nLET M = 1\n.code\n\nLET A = 1\n");
  const std::vector<std::pair<std::string, int>> want = {
      {"game/lib/menu.vsi", 1}, {"game/lib/../common.vsi", 1}, {"game/lib/menu.vsi", 3},
      {"game/start.vs", 2},     {"game/start.vs", 3},          {"game/start.vs", 4}};
  ASSERT_EQ(x.lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(x.lines[i].file, fs::path(want[i].first)) << i;
    EXPECT_EQ(x.lines[i].line, want[i].second) << i;
  }
  // Each line names the include lines that brought it in, innermost first.
  const std::string chain[] = {
      " (included from game/start.vs:1)",
      " (included from game/lib/menu.vsi:2, included from game/start.vs:1)",
      " (included from game/start.vs:1)",
      "",
      "",
      ""};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(included_from(x, x.lines[i]), chain[i]) << i;
}

TEST(Includes, LinesThatOnlyLookLikeIncludesAreLeftAlone) {
  Files f;
  const std::string text = ".includes \"x\"\n\".include \\\"x\\\"\"\n; .include \"x\"\n";
  const ExpandedSource x = expand_includes("a.vs", text, f.reader());
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.text, text);
}

TEST(Includes, ErrorsNameTheLineOfTheInclude) {
  struct Case {
    std::string name;
    std::map<fs::path, std::string> files;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a file that is missing",
       {},
       "\n.include \"gone.vsi\"\n",
       "a.vs:2: error: cannot read \"gone.vsi\""},
      {"a file that includes itself",
       {{"b.vsi", ".include \"a.vs\"\n"}},
       ".include \"b.vsi\"\n",
       "b.vsi:1: error: \"a.vs\" includes itself"},
      {"no name", {}, ".include\n", "a.vs:1: error: .include takes one file name in double quotes"},
      {"an empty name", {}, ".include \"\"\n", "a.vs:1: error: .include takes one file name"},
      {"more after the name",
       {{"b.vsi", ""}},
       ".include \"b.vsi\" LET A = 1\n",
       "a.vs:1: error: .include takes one file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f{c.files};
    const ExpandedSource x = expand_includes("a.vs", c.text, f.reader());
    ASSERT_EQ(x.errors.size(), 1u);
    EXPECT_EQ(x.errors[0].substr(0, c.error.size()), c.error);
  }
}

TEST(Includes, ErrorsInsideAnIncludedFileSayWhereItWasIncluded) {
  struct Case {
    std::map<fs::path, std::string> files;
    std::string error;  // the whole message
  };
  const std::vector<Case> cases = {
      {{{"b.vsi", "\n.include \"gone.vsi\"\n"}},
       "b.vsi:2: error: cannot read \"gone.vsi\" (included from a.vs:3)"},
      {{{"b.vsi", ".include \"c.vsi\""}, {"c.vsi", ".include \"b.vsi\""}},
       "c.vsi:1: error: \"b.vsi\" includes itself (included from b.vsi:1, included from a.vs:3)"},
      {{{"b.vsi", ".include"}},
       "b.vsi:1: error: .include takes one file name in double quotes (included from a.vs:3)"},
  };
  for (const Case& c : cases) {
    Files f{c.files};
    const ExpandedSource x = expand_includes("a.vs", ".code\n\n.include \"b.vsi\"\n", f.reader());
    ASSERT_EQ(x.errors.size(), 1u);
    EXPECT_EQ(x.errors[0], c.error);
  }
}

TEST(Includes, ANameIsLookedForBesideTheFileThenInEachSearchDirectory) {
  const std::vector<fs::path> search = {"inc", "lib/share"};
  const std::string line = "LET A = 1";
  struct Case {
    std::string name;
    std::map<fs::path, std::string> files;
    std::string found;  // the file whose line stands in the text
  };
  const std::vector<Case> cases = {
      {"beside the file first", {{"game/v/ui.vsi", line}, {"inc/v/ui.vsi", line}}, "game/v/ui.vsi"},
      {"then the first directory",
       {{"inc/v/ui.vsi", line}, {"lib/share/v/ui.vsi", line}},
       "inc/v/ui.vsi"},
      {"then the next", {{"lib/share/v/ui.vsi", line}}, "lib/share/v/ui.vsi"},
      // A file found in a directory includes beside itself before the directories.
      {"from a file found there",
       {{"lib/share/v/ui.vsi", ".include \"menu.vsi\""},
        {"lib/share/v/menu.vsi", line},
        {"inc/menu.vsi", line}},
       "lib/share/v/menu.vsi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f{c.files};
    const ExpandedSource x =
        expand_includes("game/start.vs", ".include \"v/ui.vsi\"\n", f.reader(), search);
    ASSERT_TRUE(x.ok()) << x.errors.front();
    ASSERT_EQ(x.lines.size(), 1u);
    EXPECT_EQ(x.lines[0].file.lexically_normal(), fs::path(c.found));
  }
  Files none;
  const ExpandedSource x =
      expand_includes("game/start.vs", ".include \"v/ui.vsi\"\n", none.reader(), search);
  ASSERT_EQ(x.errors.size(), 1u);
  EXPECT_EQ(x.errors[0],
            "game/start.vs:1: error: cannot read \"game/v/ui.vsi\" (nor in inc, lib/share)");
}

TEST(Includes, NestingIsBounded) {
  Files f;
  f.files["deep.vsi"] = "";
  // Each file includes the next under another name, so no file includes itself.
  for (int i = 0; i < 20; ++i) {
    f.files["f" + std::to_string(i) + ".vsi"] = ".include \"f" + std::to_string(i + 1) + ".vsi\"\n";
  }
  const ExpandedSource x = expand_includes("a.vs", ".include \"f0.vsi\"\n", f.reader());
  ASSERT_EQ(x.errors.size(), 1u);
  EXPECT_NE(x.errors[0].find("nest more than 16 deep"), std::string::npos);
}

}  // namespace
}  // namespace velmo::tools
