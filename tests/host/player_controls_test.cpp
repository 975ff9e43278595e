// The player's keys, wheel and right click as the window and the page hand them over: the text
// log opened by L, Page Up or the wheel turned up, scrolled, and closed by Esc, L, a right click
// or the wheel turned down past its end; skip ended by a key, by S again, by the wheel or by a
// menu; what the features do not take (a click, a wheel with nothing open) is the game's.
#include "host/player/player_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/game_clock.h"
#include "host/player/overlay.h"

namespace velmo::host::player {
namespace {

struct Controls {
  Controls() {
    controls.notes = [this](std::string_view note) { notes.emplace_back(note); };
    // A page of more lines than the overlay shows.
    for (int line = 0; line < log_visible_rows + 10; ++line) {
      controls.text_character({static_cast<uint16_t>('a' + line % 26), false}, 0, line * 16);
      controls.text_line_break(false);
    }
  }
  GameClock clock{ClockOptions{.look_turns = 0, .max_ticks = 10, .tick_hz = std::nullopt}};
  PlayerControls controls{ControlsOptions{}, clock};
  std::vector<std::string> notes;
};

TEST(PlayerControls, TheLogOpensScrollsAndClosesAsThePlayerTriesIt) {
  Controls c;
  PlayerControls& p = c.controls;
  // Nothing open: a right click and the wheel turned down are the game's.
  EXPECT_FALSE(p.right_click());
  EXPECT_FALSE(p.wheel(false));
  EXPECT_EQ(p.overlay(), Overlay::none);

  // The wheel: up opens at the end and goes back a row, down forward, down past the end closes.
  ASSERT_TRUE(p.wheel(true));
  ASSERT_EQ(p.overlay(), Overlay::log);
  const int end = p.view().top();
  EXPECT_GT(end, 0);
  EXPECT_TRUE(p.wheel(true));
  EXPECT_EQ(p.view().top(), end - 1);
  EXPECT_TRUE(p.wheel(false));
  EXPECT_EQ(p.view().top(), end);
  EXPECT_EQ(p.overlay(), Overlay::log);
  EXPECT_TRUE(p.wheel(false));
  EXPECT_EQ(p.overlay(), Overlay::none);

  // Each way in with each way out; every key and click meanwhile is the log's.
  struct Case {
    PlayerKey open;
    const char* close;
  };
  for (const Case k : {Case{PlayerKey::log, "escape"}, Case{PlayerKey::page_up, "right click"},
                       Case{PlayerKey::log, "L"}}) {
    SCOPED_TRACE(k.close);
    ASSERT_TRUE(p.key_down(k.open));
    ASSERT_EQ(p.overlay(), Overlay::log);
    // Up, down and the Page keys scroll; a held one repeats.
    EXPECT_TRUE(p.key_down(PlayerKey::up));
    EXPECT_EQ(p.view().top(), end - 1);
    p.key_repeated(PlayerKey::up);
    EXPECT_EQ(p.view().top(), end - 2);
    EXPECT_TRUE(p.key_down(PlayerKey::page_up));
    EXPECT_EQ(p.view().top(), 0);
    EXPECT_TRUE(p.key_down(PlayerKey::down));
    EXPECT_EQ(p.view().top(), 1);
    EXPECT_TRUE(p.key_down(PlayerKey::other));
    EXPECT_EQ(p.overlay(), Overlay::log);
    if (std::string(k.close) == "escape") {
      EXPECT_TRUE(p.key_down(PlayerKey::escape));
    } else if (std::string(k.close) == "L") {
      EXPECT_TRUE(p.key_down(PlayerKey::log));
    } else {
      EXPECT_TRUE(p.right_click());
    }
    EXPECT_EQ(p.overlay(), Overlay::none);
  }
}

TEST(PlayerControls, SkipEndsAtAKeyAtSAgainAtTheWheelOrAtAMenu) {
  struct Case {
    const char* what;
    void (*stop)(PlayerControls&);
    Overlay after;
  };
  const Case cases[] = {
      {"a key", [](PlayerControls& p) { EXPECT_TRUE(p.key_down(PlayerKey::other)); },
       Overlay::none},
      {"S again", [](PlayerControls& p) { EXPECT_TRUE(p.key_down(PlayerKey::skip)); },
       Overlay::none},
      {"the wheel up", [](PlayerControls& p) { EXPECT_TRUE(p.wheel(true)); }, Overlay::log},
      {"a menu", [](PlayerControls& p) { p.menu_started(); }, Overlay::none},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Controls c;
    ASSERT_TRUE(c.controls.key_down(PlayerKey::skip));
    ASSERT_TRUE(c.controls.skipping());
    c.controls.ticked();
    k.stop(c.controls);
    EXPECT_FALSE(c.controls.skipping());
    EXPECT_EQ(c.controls.overlay(), k.after);
    EXPECT_EQ(c.notes, (std::vector<std::string>{"skip on", "skip off"}));
  }
  // At a choice S is taken and refused.
  Controls c;
  c.controls.menu_started();
  EXPECT_TRUE(c.controls.key_down(PlayerKey::skip));
  EXPECT_FALSE(c.controls.skipping());
  EXPECT_EQ(c.notes, std::vector<std::string>{"skip refused: a menu runs"});
}

}  // namespace
}  // namespace velmo::host::player
