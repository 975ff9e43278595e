#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velmo::platform {
namespace {

namespace fs = std::filesystem;

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    dir.write("game/top.txt", "t");
    dir.write("game/DATA/File.BIN", "f");
    dir.write("game/DATA/flag3", "not a save");
    dir.write("save/FLAG3", "s");
  }

  std::optional<fs::path> resolve(std::string_view name, bool with_save = true) const {
    return resolve_dos_name(name, game, with_save ? save : fs::path());
  }

  test::TempDir dir;
  fs::path game = dir / "game";
  fs::path save = dir / "save";
};

struct Case {
  std::string name;
  const char* base;  // "game", "save" or nullptr for "cannot be opened"
  std::vector<std::string> parts;
};

TEST_F(DosPathTest, ResolvesInsideTheGameOrSaveDirectory) {
  const std::vector<Case> cases = {
      {"top.txt", "game", {"top.txt"}},
      {"TOP.TXT", "game", {"top.txt"}},
      {"data\\file.bin", "game", {"DATA", "File.BIN"}},
      {"Data/FILE.bin", "game", {"DATA", "File.BIN"}},
      {"C:\\DATA\\FILE.BIN", "game", {"DATA", "File.BIN"}},
      {"c:data\\\\file.bin", "game", {"DATA", "File.BIN"}},
      {"\\A\\b", "game", {"A", "b"}},
      {"//data/New.Dat", "game", {"DATA", "New.Dat"}},
      {".\\.\\top.txt", "game", {"top.txt"}},
      {"data\\..\\top.txt", "game", {"top.txt"}},
      {"a/../data/./file.bin", "game", {"DATA", "File.BIN"}},
      {"..\\..\\etc\\passwd", nullptr, {}},
      {"a/../../b", nullptr, {}},
      {"..", nullptr, {}},
      {"\\..\\top.txt", nullptr, {}},
      {"C:..\\top.txt", nullptr, {}},
      {"..\\flag3", nullptr, {}},
      {"", nullptr, {}},
      {"C:", nullptr, {}},
      {"\\", nullptr, {}},
      {".", nullptr, {}},
      {"data\\..", nullptr, {}},
      {"flag3", "save", {"FLAG3"}},
      {"\\FLAG3", "save", {"FLAG3"}},
      {"flag7", "save", {"flag7"}},
      {"data\\flag3", "game", {"DATA", "flag3"}},
      {"flag10", "game", {"flag10"}},
      {"flag3.bak", "game", {"flag3.bak"}},
      {"flagx", "game", {"flagx"}},
      {std::string("top.txt\0\\..\\..", 13), "game", {"top.txt"}},
      // Only the first 31 characters count: the 32nd is where ".." would have begun.
      {"data\\" + std::string(26, 'x') + "\\..\\..\\..", "game", {"DATA", std::string(26, 'x')}},
      {std::string(40, 'n'), "game", {std::string(31, 'n')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    const std::optional<fs::path> got = resolve(c.name);
    if (c.base == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
      continue;
    }
    fs::path want = std::string(c.base) == "save" ? save : game;
    for (const std::string& p : c.parts) want /= p;
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, want);
  }
}

TEST_F(DosPathTest, FlagNamesStayInTheGameDirectoryWithoutASaveDirectory) {
  EXPECT_EQ(resolve("flag3", false), game / "flag3");
  EXPECT_EQ(resolve("FLAG0", false), game / "FLAG0");
}

TEST_F(DosPathTest, PrefersTheExactSpellingAmongCaseVariants) {
  dir.write("game/Both", "1");
  dir.write("game/BOTH", "2");
  EXPECT_EQ(resolve("BOTH"), game / "BOTH");
  EXPECT_EQ(resolve("Both"), game / "Both");
  // No exact entry: the choice must not depend on the order the directory is listed in.
  EXPECT_EQ(resolve("both"), game / "BOTH");
}

// The lookup lists a directory only where the open would reach it: through a link that stays
// inside, but never through one that leads out, whose names are then taken as written.
TEST_F(DosPathTest, ListsOnlyDirectoriesBeneathTheGameDirectory) {
  dir.write("outside/Secret.dat", "s");
  fs::create_directory_symlink(dir / "outside", game / "out");
  fs::create_directory_symlink("../outside", game / "up");
  fs::create_directory_symlink("DATA", game / "inner");
  EXPECT_EQ(resolve("out/SECRET.DAT"), game / "out" / "SECRET.DAT");
  EXPECT_EQ(resolve("up/secret.DAT"), game / "up" / "secret.DAT");
  EXPECT_EQ(resolve("INNER/file.bin"), game / "inner" / "File.BIN");
}

// Whatever the mix of climbing, drives and separators, a result lies below one of the two
// directories and has no ".." in it.
TEST_F(DosPathTest, NoCombinationEscapes) {
  const std::vector<std::string> pieces = {"..", ".", "data", "FLAG3", "C:", "x", ""};
  const std::vector<std::string> separators = {"\\", "/"};
  int resolved = 0;
  for (const std::string& a : pieces) {
    for (const std::string& b : pieces) {
      for (const std::string& c : pieces) {
        for (const std::string& sep : separators) {
          const std::string name = a + sep + b + sep + c;
          const std::optional<fs::path> got = resolve(name);
          if (!got) continue;
          ++resolved;
          const fs::path rel_game = got->lexically_relative(game);
          const fs::path rel_save = got->lexically_relative(save);
          const bool in_game = !rel_game.empty() && *rel_game.begin() != "..";
          const bool in_save = !rel_save.empty() && *rel_save.begin() != "..";
          EXPECT_TRUE(in_game || in_save) << name << " -> " << *got;
          for (const fs::path& part : *got) EXPECT_NE(part, "..") << name;
        }
      }
    }
  }
  EXPECT_GT(resolved, 0);
}

}  // namespace
}  // namespace velmo::platform
