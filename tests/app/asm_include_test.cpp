// `velmo asm` and `.include`: the `-I` directories in the order given, then the include
// library installed beside the binary, else the source tree's copy of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/assemble.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

const fs::path library = fs::path(VELMO_TEST_DIR) / ".." / "share" / "include";

// The script of a source that includes NAME, assembled by `velmo asm ARGS` in the directory.
Bytes assembled(const TempDir& dir, const std::string& name, const Args& args) {
  dir.write("game.vs", ".code\n.include \"" + name + "\"\nEND\n");
  Args words = {"asm", (dir / "game.vs").string(), "-o", (dir / "game.scr").string()};
  words.insert(words.end(), args.begin(), args.end());
  const Outcome o = velmo(words);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.status == 0 ? read_bytes(dir / "game.scr") : Bytes{};
}

TEST(AsmInclude, TheIncludeDirectoriesAreSearchedInTheOrderGiven) {
  TempDir dir;
  fs::create_directories(dir / "one/velmo");
  fs::create_directories(dir / "two/velmo");
  dir.write("one/both.vsi", "LET A = 1\n");
  dir.write("two/both.vsi", "LET A = 2\n");
  dir.write("two/only.vsi", "LET A = 3\n");
  dir.write("two/velmo/ui.vsi", "LET A = 4\n");
  const std::string one = (dir / "one").string();
  const std::string two = (dir / "two").string();
  struct Case {
    std::string name;
    Args args;
    std::string code;  // what the include should amount to
  };
  const std::vector<Case> cases = {
      {"both.vsi", {"-I", one, "-I", two}, "LET A = 1"},
      {"both.vsi", {"-I", two, "--include-dir", one}, "LET A = 2"},
      {"only.vsi", {"-I", one, "-I", two}, "LET A = 3"},
      // Before the library, which also holds velmo/ui.vsi.
      {"velmo/ui.vsi", {"-I", two}, "LET A = 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args[1]);
    EXPECT_EQ(assembled(dir, c.name, c.args), assemble_script(".code\n" + c.code + "\nEND\n"));
  }
  dir.write("game.vs", ".code\n.include \"none.vsi\"\nEND\n");
  const Outcome o = velmo(
      {"asm", (dir / "game.vs").string(), "-o", (dir / "x.scr").string(), "-I", one, "-I", two});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("error: cannot read \"" + (dir / "none.vsi").string() + "\" (nor in " + one +
                       ", " + two + ", "),
            std::string::npos)
      << o.err;
}

TEST(AsmInclude, TheLibraryNeedsNoPath) {
  TempDir dir;
  // The same files beside the source give the same script.
  fs::create_directories(dir / "copy/velmo");
  for (const char* name : {"velmo/ui.vsi", "velmo/language.vsi"}) {
    fs::copy_file(library / name, dir / "copy" / name);
    const Bytes found = assembled(dir, name, {});
    ASSERT_GT(found.size(), 258u) << name;
    dir.write("copy/game.vs", ".code\n.include \"" + std::string(name) + "\"\nEND\n");
    const Outcome o =
        velmo({"asm", (dir / "copy/game.vs").string(), "-o", (dir / "copy/game.scr").string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(found, read_bytes(dir / "copy/game.scr")) << name;
  }
}

TEST(AsmInclude, AnInstalledVelmoReadsTheLibraryInstalledBesideIt) {
  TempDir dir;
  fs::create_directories(dir / "prefix/bin");
  fs::create_directories(dir / "prefix/share/velmo/include/velmo");
  fs::copy_file(VELMO_BINARY, dir / "prefix/bin/velmo");
  dir.write("prefix/share/velmo/include/velmo/ui.vsi", "LET A = 5\n");
  dir.write("game.vs", ".code\n.include \"velmo/ui.vsi\"\nEND\n");
  const std::string command = "'" + (dir / "prefix/bin/velmo").string() + "' asm '" +
                              (dir / "game.vs").string() + "' -o '" + (dir / "game.scr").string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_bytes(dir / "game.scr"), assemble_script(".code\nLET A = 5\nEND\n"));
}

}  // namespace
}  // namespace velmo::test
