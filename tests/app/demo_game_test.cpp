// Where `velmo run` without a script finds the demo and where the demo's saves go.
#include "app/demo_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/env_var.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::app {
namespace {

namespace fs = std::filesystem;
using test::EnvVar;

TEST(DemoGame, SavesGoToTheUsersDataDirectory) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path want;
  };
  for (const Case& c :
       {Case{"/data", "/home/u", "/data/velmo/demo"},
        Case{nullptr, "/home/u", "/home/u/.local/share/velmo/demo"},
        // A relative XDG_DATA_HOME is not to be used.
        Case{"data", "/home/u", "/home/u/.local/share/velmo/demo"}, Case{nullptr, nullptr, ""}}) {
    const EnvVar xdg("XDG_DATA_HOME", c.xdg);
    const EnvVar home("HOME", c.home);
    EXPECT_EQ(demo_save_dir(), c.want);
  }
}

// The window's title: the demo by its name, any other game by its folder's, however the
// folder was written.
TEST(DemoGame, TheWindowsTitleIsTheGamesName) {
  EXPECT_EQ(game_name(true, "/usr/share/velmo/demo"), "Starlight (ほしあかり)");
  const fs::path here = fs::current_path();
  struct Case {
    fs::path dir;
    std::string want;
  };
  for (const Case& c : {Case{"/games/harbour", "harbour"}, Case{"/games/harbour/", "harbour"},
                        Case{"/games/harbour/./disk1/..", "harbour"}, Case{"game", "game"},
                        Case{".", here.filename().string()}, Case{"/", "/"}}) {
    EXPECT_EQ(game_name(false, c.dir), c.want) << c.dir;
  }
}

TEST(DemoGame, TheBuildTreeHoldsIt) {
  const std::optional<fs::path> dir = find_demo_game();
  ASSERT_TRUE(dir);
  EXPECT_TRUE(fs::is_regular_file(*dir / "velm0.dat"));
  EXPECT_TRUE(fs::is_regular_file(*dir / "velm1.dat"));
}

TEST(DemoGame, RunWithoutAScriptPlaysItAndSavesInTheDataDirectory) {
  const test::TempDir data;
  const EnvVar xdg("XDG_DATA_HOME", data.path().c_str());
  const test::TempDir work;
  // The title waits for the language; the state dump shows which script runs.
  const test::Outcome r = test::velmo(
      {"run", "--headless", "--max-ticks", "40", "--dump-state", (work / "state").string()});
  EXPECT_EQ(r.status, 3) << r.err;
  const test::Bytes state = test::read_bytes(work / "state");
  ASSERT_GE(state.size(), 10u);
  EXPECT_EQ(std::string(state.begin(), state.begin() + 9), "START.SCR");
  EXPECT_TRUE(fs::is_directory(data / "velmo" / "demo"));
}

}  // namespace
}  // namespace velmo::app
