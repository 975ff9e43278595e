// The player's own features on the demo and on small scripts, on virtual time: the text log's
// pages as the demo shows them, the log drawn over the host's copy of the picture with the
// game's video memory untouched, skip stopping at the first choice, and auto ending a key wait
// after its pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/font_open.h"
#include "app/session.h"
#include "host/fonts/jis_font_source.h"
#include "host/headless/event_schedule.h"
#include "host/player/overlay.h"
#include "host/png_writer.h"
#include "platform/dos_files.h"
#include "support/assemble.h"
#include "support/player_host.h"
#include "support/temp_dir.h"
#include "tools/sjis/sjis.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
using host::player::Glyph;
using host::player::Overlay;
using host::player::PlayerKey;

std::string utf8(const host::player::GlyphLine& line) {
  std::string out;
  for (const Glyph g : line) {
    const std::optional<char32_t> c = tools::from_sjis(g.code);
    tools::append_utf8(out, c.value_or(U'?'));
  }
  return out;
}

std::vector<std::vector<std::string>> page_texts(const host::player::TextLogPages& log) {
  std::vector<std::vector<std::string>> out;
  for (const host::player::TextPage& page : log.pages()) {
    std::vector<std::string> lines;
    for (const host::player::GlyphLine& line : page) lines.push_back(utf8(line));
    out.push_back(lines);
  }
  return out;
}

// The demo on a PlayerHost, in English, with the system's fonts.
struct DemoRun {
  explicit DemoRun(uint64_t max_ticks, const host::EventSchedule& events = {}) : host(max_ticks) {
    const auto wide = app::open_font(host::fonts::FontRole::wide, std::nullopt, diagnostics);
    const auto narrow = app::open_font(host::fonts::FontRole::narrow, std::nullopt, diagnostics);
    fonts = std::make_unique<host::fonts::JisFontSource>(wide, narrow);
    host.play(events);
    app::SessionOptions o;
    o.pc.dos.game_dir = VELMO_DEMO_GAME_DIR;
    o.pc.dos.save_dir = saves.path();
    o.pc.fonts = fonts.get();
    o.command_tail = " START.SCR E";
    o.player = &host.controls;
    o.console = &console;
    o.diagnostics = &diagnostics;
    session = std::make_unique<app::Session>(std::move(o), host);
  }
  TempDir saves;
  std::ostringstream console, diagnostics;
  std::unique_ptr<host::fonts::JisFontSource> fonts;
  PlayerHost host;
  std::unique_ptr<app::Session> session;
};

host::EventSchedule walkthrough_until(uint64_t last_tick) {
  host::EventSchedule out;
  for (const host::ScheduledEvent& e :
       host::load_events(fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / "english.events")) {
    if (e.tick <= last_tick && !std::holds_alternative<host::Screenshot>(e.action)) {
      out.push_back(e);
    }
  }
  return out;
}

TEST(PlayerTextLog, KeepsTheDemosTextPageByPage) {
  DemoRun run(1200, walkthrough_until(1000));
  EXPECT_EQ(run.session->run(), engine::ExitStatus::limit) << run.diagnostics.str();
  const std::vector<std::vector<std::string>> want = {
      {"ほしあかり", "Starlight"},
      {"★日本語で遊ぶ", "　Play in English"},
      {"　日本語で遊ぶ", "★Play in English"},
      // A page that waits for a key ends with the game's mark.
      {"One night the brightest star of the village sky went out. Old Tama the cat ",
       "says it fell on the hill where the observatory stands.", "▼"},
      {"The lamps are being lit. Tama sits on the hedge and watches you.", "▼"},
      {"★Talk to Tama", "　Look at the sky", "　Go into the shop", "　Climb the hill"},
  };
  const auto got = page_texts(run.host.controls.pages());
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
}

// The log open over the village: written as player-log-open.png in the test's working folder
// for a person to look at (and the list of keys as player-keys-open.png); the overlay changes
// the host's picture only.
TEST(PlayerTextLog, IsDrawnOverTheHostsPictureAndLeavesVideoMemoryAlone) {
  DemoRun run(934, walkthrough_until(900));
  auto game = std::make_unique<host::Frame>();
  auto shown = std::make_unique<host::Frame>();
  std::vector<uint8_t> planes_before;
  std::vector<uint8_t> planes_after;
  run.host.at_tick = [&](uint64_t tick) {
    if (tick != 930) return;
    planes_before = run.session->planes();
    run.session->pc().render(*game);
    *shown = *game;
    ASSERT_TRUE(run.host.controls.key_down(PlayerKey::log));
    ASSERT_EQ(run.host.controls.overlay(), Overlay::log);
    run.host.controls.draw(run.session->pc(), *shown);
    planes_after = run.session->planes();
  };
  EXPECT_EQ(run.session->run(), engine::ExitStatus::limit) << run.diagnostics.str();
  host::write_png("player-log-open.png", *shown);
  ASSERT_FALSE(planes_before.empty());
  EXPECT_EQ(planes_after, planes_before);
  // The picture is darkened and the rows of text are drawn over it in white.
  int white = 0;
  int lit = 0;
  int darkened = 0;
  for (size_t i = 0; i < shown->pixels.size(); ++i) {
    white += shown->pixels[i] == 0xFFFFFF ? 1 : 0;
    if (game->pixels[i] != 0 && shown->pixels[i] != 0xFFFFFF) {
      ++lit;
      darkened += shown->pixels[i] == ((game->pixels[i] >> 3) & 0x1F1F1F) ? 1 : 0;
    }
  }
  EXPECT_GT(white, 500);
  EXPECT_GT(lit, 10'000);
  EXPECT_GT(darkened, lit * 9 / 10);
  // Scrolling and closing: every key the log uses is taken from the game.
  for (const PlayerKey k : {PlayerKey::up, PlayerKey::page_up, PlayerKey::other}) {
    EXPECT_TRUE(run.host.controls.key_down(k));
  }
  EXPECT_LT(run.host.controls.view().top(),
            static_cast<int>(run.host.controls.log_rows_shown().size()));
  // L held repeats: the log stays open.
  run.host.controls.key_repeated(PlayerKey::log);
  EXPECT_EQ(run.host.controls.overlay(), Overlay::log);
  EXPECT_TRUE(run.host.controls.key_down(PlayerKey::escape));
  EXPECT_EQ(run.host.controls.overlay(), Overlay::none);
  EXPECT_FALSE(run.host.controls.key_down(PlayerKey::other));
  // F1's list of keys, drawn the same way: player-keys-open.png.
  EXPECT_TRUE(run.host.controls.key_down(PlayerKey::help));
  EXPECT_EQ(run.host.controls.overlay(), Overlay::controls);
  *shown = *game;
  run.host.controls.draw(run.session->pc(), *shown);
  host::write_png("player-keys-open.png", *shown);
  EXPECT_NE(shown->pixels, game->pixels);
  EXPECT_TRUE(run.host.controls.key_down(PlayerKey::help));
  EXPECT_EQ(run.host.controls.overlay(), Overlay::none);
}

// Skip from the opening's first page on: Ctrl is held for the game until the village's menu
// opens, which comes long before the walkthrough's three Enters bring it.
TEST(PlayerSkip, RunsThroughTheTextAndStopsAtTheFirstChoice) {
  DemoRun run(1400, walkthrough_until(200));
  std::optional<uint64_t> menu_tick;
  std::vector<uint64_t> skipping_ticks;
  bool in_title_menu = true;
  bool skipped_at_title = true;
  run.host.at_tick = [&](uint64_t tick) {
    host::player::PlayerControls& c = run.host.controls;
    // At a choice there is nothing to skip to: S is taken and does nothing.
    if (tick == 160 && c.in_menu() && c.key_down(PlayerKey::skip)) skipped_at_title = c.skipping();
    if (tick == 300) {
      in_title_menu = c.in_menu();
      c.key_down(PlayerKey::skip);
    }
    if (c.skipping()) skipping_ticks.push_back(tick);
    if (tick > 300 && c.in_menu() && !menu_tick) menu_tick = tick;
  };
  EXPECT_EQ(run.session->run(), engine::ExitStatus::limit) << run.diagnostics.str();
  EXPECT_FALSE(skipped_at_title);
  EXPECT_FALSE(in_title_menu);
  ASSERT_TRUE(menu_tick);
  EXPECT_LT(*menu_tick, 934u);
  EXPECT_FALSE(run.host.controls.skipping());
  ASSERT_FALSE(skipping_ticks.empty());
  EXPECT_EQ(skipping_ticks.back() + 1, *menu_tick);
  // The pages skipped past are in the log.
  const auto pages = page_texts(run.host.controls.pages());
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back().front(), "★Talk to Tama");
}

// Each input the clock delivers, with its tick.
struct DeliveredInputs final : host::InputLog {
  void delivered(uint64_t tick, const host::LiveInput& input) override {
    if (const auto* k = std::get_if<host::KeyBytes>(&input)) keys.emplace_back(tick, k->bytes);
  }
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> keys;
};

// Five characters, then a key wait: auto presses Enter once the pause for five characters has
// passed since the last of them, and releases it a tick later; then the rest of the text.
TEST(PlayerAuto, EndsAKeyWaitAfterThePauseForThePagesText) {
  const auto files = std::make_shared<platform::MemoryDirectory>();
  files->game["start.scr"] =
      assemble_script(".code\n  \"ABCDE\"\n  WAIT\n  LET A = 1\n  \"F\"\n  WAIT 4\n  END\n");
  const host::player::ControlsOptions options{
      .tick_hz = 60, .auto_base_ms = 500, .auto_ms_per_char = 100};
  PlayerHost host(500, options);
  DeliveredInputs inputs;
  host.clock.attach_log(&inputs);
  // Auto on from the start; the text comes before the first tick, at tick 0.
  EXPECT_TRUE(host.controls.key_down(PlayerKey::auto_advance));
  std::optional<uint64_t> first_look;
  std::optional<uint64_t> f_tick;
  host.at_tick = [&](uint64_t tick) {
    const size_t now = host.controls.pages().characters_since_mark();
    if (!first_look) first_look = now;
    if (now == 1 && !f_tick) f_tick = tick;
  };
  std::ostringstream console;
  std::ostringstream diagnostics;
  app::SessionOptions o;
  o.pc.dos.directory = files;
  o.command_tail = " start.scr";
  o.player = &host.controls;
  o.console = &console;
  o.diagnostics = &diagnostics;
  app::Session session(std::move(o), host);
  EXPECT_EQ(session.run(), engine::ExitStatus::ok) << diagnostics.str();
  EXPECT_TRUE(host.controls.auto_advancing());
  EXPECT_EQ(first_look, 5u);
  const uint64_t text_tick = 0;
  const uint64_t pause = host.controls.auto_pause_ticks(5);
  EXPECT_EQ(pause, 60u);  // 500 ms and 100 for each of five characters, at 60 ticks a second
  // The text is drawn within the tick it is counted at; the press is handed in after the tick
  // the pause ends at and reaches the machine with the next.
  const std::vector<std::pair<uint64_t, std::vector<uint8_t>>> want = {
      {text_tick + pause + 1, {0x1C}}, {text_tick + pause + 2, {0x9C}}};
  EXPECT_EQ(inputs.keys, want);
  ASSERT_TRUE(f_tick);
  EXPECT_GT(*f_tick, text_tick + pause);

  // While on, a small mark in the top right corner, and nothing else over the picture.
  auto frame = std::make_unique<host::Frame>();
  frame->pixels.fill(0x808080);
  host.controls.draw(session.pc(), *frame);
  int marked = 0;
  for (size_t i = 0; i < frame->pixels.size(); ++i) {
    if (frame->pixels[i] == 0x808080) continue;
    const size_t x = i % host::Frame::width;
    const size_t y = i / host::Frame::width;
    EXPECT_TRUE(x >= host::Frame::width - 48 && y < 24) << x << ", " << y;
    ++marked;
  }
  EXPECT_GT(marked, 100);
}

}  // namespace
}  // namespace velmo::test
