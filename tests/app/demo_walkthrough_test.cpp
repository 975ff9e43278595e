// The demo played through headless along each of its routes (demo/walkthrough/*.events): every
// screenshot a route takes must show what its golden picture in tests/golden/demo/ROUTE/ shows.
// A picture that changed fails and is written beside the golden one as NAME-actual.png, for a
// person to look at; a golden picture that is missing is written from this run and fails once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "support/wav_rms.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

const fs::path golden_root = fs::path(VELMO_TEST_DIR) / "golden" / "demo";

// Where two pictures differ first, or "" when they show the same pixels.
std::string difference(const host::PngImage& got, const host::PngImage& want) {
  if (got.width != want.width || got.height != want.height) {
    return std::to_string(got.width) + " x " + std::to_string(got.height) + " instead of " +
           std::to_string(want.width) + " x " + std::to_string(want.height);
  }
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    if (got.pixels[i] != want.pixels[i]) {
      const size_t x = i % static_cast<size_t>(want.width);
      const size_t y = i / static_cast<size_t>(want.width);
      return "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return "";
}

fs::path route_events(const std::string& route) {
  return fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / (route + ".events");
}

// Plays `events` (by default the route's own) and compares its screenshots with the route's
// golden pictures.
void check_route(const std::string& route, const fs::path& events) {
  SCOPED_TRACE(route);
  const TempDir work;
  const Outcome r = velmo(
      {"run", "--headless", "--game-dir", VELMO_DEMO_GAME_DIR, "--tail", " START.SCR E", "--events",
       events.string(), "--max-ticks", "20000", "--save-dir", work.path().string()},
      work.path());
  // Both routes end by quitting, through the events file or the game's own menu.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const fs::path golden = golden_root / route;
  fs::create_directories(golden);
  std::set<std::string> taken;
  for (const fs::directory_entry& shot : fs::directory_iterator(work.path())) {
    if (shot.path().extension() != ".png") continue;
    const std::string name = shot.path().filename().string();
    taken.insert(name);
    const fs::path want = golden / name;
    const fs::path actual = golden / (shot.path().stem().string() + "-actual.png");
    if (!fs::exists(want)) {
      fs::copy_file(shot.path(), want);
      ADD_FAILURE() << name << ": no golden picture yet; written as " << want
                    << " (look at it, then commit it)";
      continue;
    }
    const std::string d = difference(host::read_png(shot.path()), host::read_png(want));
    if (d.empty()) {
      fs::remove(actual);
    } else {
      fs::copy_file(shot.path(), actual, fs::copy_options::overwrite_existing);
      ADD_FAILURE() << name << " differs from its golden picture, " << d << "; this run's is "
                    << actual;
    }
  }
  for (const fs::directory_entry& g : fs::directory_iterator(golden)) {
    const std::string name = g.path().filename().string();
    if (name.ends_with("-actual.png")) continue;
    EXPECT_TRUE(taken.count(name)) << name << " has a golden picture but the route took none";
  }
}

TEST(DemoWalkthrough, TheJapaneseRouteShowsItsGoldenScreens) {
  check_route("japanese", route_events("japanese"));
}

TEST(DemoWalkthrough, TheEnglishRouteShowsItsGoldenScreens) {
  check_route("english", route_events("english"));
}

// A touchpad's tap, as a recording writes it: the button down and up in one tick. The game
// must see it down at a poll and choose Tama. The tap is released a tick sooner than the
// route's `click` (down at T, up at T + 2), so the rest of the route comes a tick sooner
// too, and then shows the very same screens.
TEST(DemoWalkthrough, AQuickClickInOneTickChoosesTheItemUnderThePointer) {
  std::istringstream route(read_text(route_events("english")));
  std::string events;
  bool tapped = false;
  for (std::string line; std::getline(route, line);) {
    if (line == "3749 click left") {
      events += "3749 button left down\n3749 button left up\n";
      tapped = true;
      continue;
    }
    const size_t tick_end = line.find(' ');
    if (tapped && !line.starts_with('#') && tick_end != std::string::npos) {
      line = std::to_string(std::stoul(line.substr(0, tick_end)) - 1) + line.substr(tick_end);
    }
    events += line + "\n";
  }
  ASSERT_TRUE(tapped) << "the English route no longer clicks at 3749";
  const TempDir dir;
  dir.write("quick-click.events", events);
  check_route("english", dir / "quick-click.events");
}

// Plays `route` headless in dir/NAME with `more` options, its state dumped to dir/NAME.state.
void play_route(const std::string& route, const fs::path& dir, const std::string& name,
                const Args& more) {
  Args args = {"run",          "--headless",
               "--game-dir",   VELMO_DEMO_GAME_DIR,
               "--tail",       " START.SCR E",
               "--events",     route_events(route).string(),
               "--max-ticks",  "20000",
               "--save-dir",   (dir / name).string(),
               "--dump-state", (dir / (name + ".state")).string()};
  args.insert(args.end(), more.begin(), more.end());
  fs::create_directory(dir / name);
  const Outcome r = velmo(args, dir / name);
  EXPECT_EQ(r.status, 0) << r.err;
}

void play_english(const fs::path& dir, const std::string& name, const Args& more) {
  play_route("english", dir, name, more);
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_text(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The English route traced: the trace shows the title's menu and the chain to the village, and
// the run ends as it does untraced, byte for byte.
TEST(DemoWalkthrough, TheEnglishRouteTracedShowsItsMenuAndChainAndEndsAsUntraced) {
  const TempDir dir;
  play_english(dir.path(), "plain", {});
  play_english(dir.path(), "traced", {"--trace", (dir / "trace.txt").string()});
  EXPECT_EQ(read_bytes(dir / "traced.state"), read_bytes(dir / "plain.state"));

  const std::vector<std::string> lines = lines_of(dir / "trace.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "== load START.SCR (load)");
  const std::regex menu_loop("   START\\.SCR [0-9A-F]{4} MENU_LOOP \\{block [0-9A-F]{4}\\}");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& l) { return std::regex_match(l, menu_loop); }));
  const std::regex chain(">> START\\.SCR [0-9A-F]{4} CHAIN \"VILLAGE\\.SCR\"");
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return std::regex_match(l, chain); });
  ASSERT_TRUE(at != lines.end());
  ASSERT_GE(lines.end() - at, 3);
  EXPECT_EQ(at[1], "== load VILLAGE.SCR (chain)");
  EXPECT_TRUE(at[2].starts_with("   VILLAGE.SCR ")) << at[2];
}

// The English route with its text log: the title, a scene's text, a wrapped line and the
// credits' last words are there as the scripts have them, and the run ends as without a log.
TEST(DemoWalkthrough, TheEnglishRouteTextLogShowsItsTextsAndEndsAsWithout) {
  const TempDir dir;
  play_english(dir.path(), "plain", {});
  play_english(dir.path(), "logged", {"--text-log", (dir / "text.txt").string()});
  EXPECT_EQ(read_bytes(dir / "logged.state"), read_bytes(dir / "plain.state"));

  const std::vector<std::string> lines = lines_of(dir / "text.txt");
  const auto has = [&](const std::string& pattern) {
    const std::regex re(pattern);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return std::regex_match(l, re); });
  };
  const std::string offset = " [0-9A-F]{4} ";
  EXPECT_TRUE(has("text START\\.SCR" + offset + "35,104 Starlight"));
  EXPECT_TRUE(has("text START\\.SCR" + offset + "30,40 ほしあかり"));
  EXPECT_TRUE(has("text VILLAGE\\.SCR" + offset +
                  "3,306 The lamps are being lit\\. Tama sits on the hedge and watches you\\."));
  EXPECT_TRUE(has("wrap 3,328"));
  EXPECT_TRUE(has("clear 3,306"));
  EXPECT_TRUE(has("text CREDITS\\.SCR" + offset + "3,306 Thank you for playing\\."));
}

// Where the text window breaks a line by itself, the new line starts with no space and no
// Japanese comma or full stop, and no word of English is cut in two: both routes, every text.
TEST(DemoWalkthrough, NoLineBrokenByTheWindowStartsBadlyOrCutsAWord) {
  const TempDir dir;
  int wraps = 0;
  for (const std::string route : {"japanese", "english"}) {
    SCOPED_TRACE(route);
    const fs::path log = dir / (route + ".txt");
    play_route(route, dir.path(), route, {"--text-log", log.string()});
    const std::vector<std::string> lines = lines_of(log);
    const std::regex text_line("text \\S+ [0-9A-F]{4} [0-9]+,[0-9]+ (.*)");
    const auto is_letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      if (!lines[i].starts_with("wrap ")) continue;
      ++wraps;
      std::smatch before;
      std::smatch after;
      ASSERT_TRUE(std::regex_match(lines[i - 1], before, text_line)) << lines[i - 1];
      // A text that ends in the last column breaks the line with nothing after it.
      if (!std::regex_match(lines[i + 1], after, text_line)) continue;
      const std::string head = before[1].str();
      const std::string next = after[1].str();
      ASSERT_FALSE(head.empty() || next.empty()) << lines[i - 1] << " / " << lines[i + 1];
      EXPECT_NE(next.front(), ' ') << lines[i + 1];
      EXPECT_FALSE(next.starts_with("。") || next.starts_with("、")) << lines[i + 1];
      EXPECT_FALSE(is_letter(head.back()) && is_letter(next.front()))
          << lines[i - 1] << " / " << lines[i + 1];
    }
  }
  EXPECT_GT(wraps, 0) << "no route shows a text long enough to break";
}

// The English route with its music dumped: two runs give the same bytes, and the themes sound in
// the title, the village and on the hill, while the shop, which stops the music for its bell,
// is silent.
TEST(DemoWalkthrough, TheEnglishRouteMusicIsTheSameEveryRunAndSoundsWhereItShould) {
  const TempDir dir;
  play_english(dir.path(), "first", {"--audio-dump", (dir / "first.wav").string()});
  play_english(dir.path(), "second", {"--audio-dump", (dir / "second.wav").string()});
  const std::vector<uint8_t> wav = read_bytes(dir / "first.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_TRUE(read_bytes(dir / "second.wav") == wav) << "the two runs' music differs";

  // Seconds of the route (60 ticks a second), each well inside its scene.
  struct Window {
    const char* scene;
    double from, to;
    bool sounds;
  };
  for (const Window w : {Window{"title", 1.0, 6.5, true}, Window{"village", 12.5, 23.0, true},
                         Window{"shop", 30.0, 41.0, false}, Window{"hill", 81.0, 88.0, true}}) {
    const double rms = wav_rms(wav, w.from, w.to);
    if (w.sounds) {
      EXPECT_GT(rms, 100) << w.scene;
    } else {
      EXPECT_LT(rms, 1) << w.scene;
    }
  }
}

}  // namespace
}  // namespace velmo::test
