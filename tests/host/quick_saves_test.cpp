// The window's quick saves: a new one takes the first free name, F9 takes the one written last,
// whatever the names, and nothing that is not a quick save.
#include "host/sdl/quick_saves.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/temp_dir.h"

namespace velmo::host::sdl {
namespace {

namespace fs = std::filesystem;

TEST(QuickSaves, NewOnesTakeAFreeNameAndALoadTakesTheOneWrittenLast) {
  const test::TempDir dir;
  QuickSaves saves(dir.path());
  EXPECT_EQ(saves.newest(), std::nullopt);
  dir.write("velmo-0001.snap", "a");
  EXPECT_EQ(saves.next_file(), dir / "velmo-0002.snap");
  dir.write("velmo-0002.snap", "b");
  dir.write("velmo-0007.snap", "c");
  dir.write("velmo-0009.png", "a screenshot");
  fs::create_directory(dir / "velmo-0010.snap");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(dir / "velmo-0007.snap", now - std::chrono::hours(2));
  fs::last_write_time(dir / "velmo-0002.snap", now - std::chrono::hours(1));
  fs::last_write_time(dir / "velmo-0001.snap", now - std::chrono::hours(3));
  EXPECT_EQ(saves.newest(), dir / "velmo-0002.snap");
  EXPECT_EQ(saves.next_file(), dir / "velmo-0003.snap");
}

}  // namespace
}  // namespace velmo::host::sdl
