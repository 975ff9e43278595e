// A game controller as keys: which key each control gives, the stick's dead zone, keys held by
// two controls at once, the repeat of a held key and a controller that goes away; and its keys
// through the player's own features as the window hands them over (the shoulders page the
// text log, an open log takes every button).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/game_clock.h"
#include "host/player/gamepad_map.h"
#include "host/player/overlay.h"
#include "host/player/player_controls.h"
#include "host/player/scancodes.h"

namespace velmo::host::player {
namespace {

using Bytes = std::vector<uint8_t>;
using Changes = std::vector<KeyChange>;
using std::chrono::milliseconds;

constexpr int enter = 40;
constexpr int right = 79;
constexpr int left = 80;
constexpr int down = 81;
constexpr int up = 82;

constexpr int pad = 7;
constexpr int left_x = static_cast<int>(PadAxis::left_x);
constexpr int left_y = static_cast<int>(PadAxis::left_y);

int number(PadButton b) {
  return static_cast<int>(b);
}

// Through the keyboard's table: the bytes the game is sent when the button goes down.
TEST(GamepadMap, EachButtonSendsItsKeysBytes) {
  struct Case {
    const char* what;
    int button;
    Bytes down;
  };
  const std::vector<Case> cases = {
      {"A: Enter", number(PadButton::a), {0x1C}},
      {"B: Esc", number(PadButton::b), {0x01}},
      {"Start: Esc, the system menu", number(PadButton::start), {0x01}},
      {"left shoulder: Page Up", number(PadButton::left_shoulder), {0xE0, 0x49}},
      {"right shoulder: Page Down", number(PadButton::right_shoulder), {0xE0, 0x51}},
      {"d-pad up", number(PadButton::dpad_up), {0xE0, 0x48}},
      {"d-pad down", number(PadButton::dpad_down), {0xE0, 0x50}},
      {"d-pad left", number(PadButton::dpad_left), {0xE0, 0x4B}},
      {"d-pad right", number(PadButton::dpad_right), {0xE0, 0x4D}},
      {"X is no key", number(PadButton::x), {}},
      {"Guide is no key", number(PadButton::guide), {}},
      {"past the buttons", 15, {}},
      {"negative", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(set1_bytes(pad_button_usage(c.button), true), c.down);
  }
}

// A run of stick positions, one after another, and the key changes each gives.
TEST(GamepadMap, TheStickHoldsArrowsPastItsDeadZone) {
  struct Step {
    int axis;
    int value;
    Changes changes;
  };
  const std::vector<Step> steps = {
      {left_x, 10'000, {}},                              // inside the dead zone
      {left_x, 20'000, {{right, true}}},                 // past half way
      {left_x, 12'000, {}},                              // held until inside a quarter
      {left_x, 5'000, {{right, false}}},                 //
      {left_x, -32'768, {{left, true}}},                 //
      {left_x, 32'767, {{left, false}, {right, true}}},  // swung through: left goes first
      {left_y, -20'000, {{up, true}}},                   // up is negative
      {left_x, 0, {{right, false}}},                     //
      {left_y, 20'000, {{up, false}, {down, true}}},     //
      {static_cast<int>(PadAxis::right_x), 32'767, {}},  // the right stick is no key
      {static_cast<int>(PadAxis::left_y), -1'000, {{down, false}}},
  };
  PadKeys keys;
  const PadKeys::Clock::time_point t{};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys.axis(pad, steps[i].axis, steps[i].value, t), steps[i].changes);
  }
}

// The d-pad and the stick give the same arrow: it goes up when the last of them lets go.
// A controller taken away lets go of its keys, not of those another controller holds.
TEST(GamepadMap, AKeyHeldTwiceGoesUpWithTheLastAndARemovedPadLetsGo) {
  PadKeys keys;
  const PadKeys::Clock::time_point t{};
  EXPECT_EQ(keys.button(pad, number(PadButton::dpad_right), true, t), (Changes{{right, true}}));
  EXPECT_EQ(keys.axis(pad, left_x, 30'000, t), Changes{});
  EXPECT_EQ(keys.button(pad, number(PadButton::dpad_right), false, t), Changes{});
  EXPECT_EQ(keys.axis(pad, left_x, 0, t), (Changes{{right, false}}));

  constexpr int other = 8;
  EXPECT_EQ(keys.button(pad, number(PadButton::a), true, t), (Changes{{enter, true}}));
  EXPECT_EQ(keys.axis(pad, left_x, -30'000, t), (Changes{{left, true}}));
  EXPECT_EQ(keys.button(other, number(PadButton::dpad_left), true, t), Changes{});
  EXPECT_EQ(keys.removed(pad), (Changes{{enter, false}}));
  EXPECT_EQ(keys.button(other, number(PadButton::dpad_left), false, t), (Changes{{left, false}}));
  EXPECT_EQ(keys.removed(other), Changes{});
}

// The last key pressed repeats its press after the delay, at the interval; one that a late
// look finds long due presses once, and a key let go stops the repeat.
TEST(GamepadMap, TheLastKeyHeldRepeatsAsTheKeyboardDoes) {
  PadKeys keys;
  const PadKeys::Clock::time_point t0{};
  const auto at = [&](int ms) { return t0 + milliseconds(ms); };
  keys.button(pad, number(PadButton::a), true, t0);
  EXPECT_EQ(keys.repeats(at(499)), Changes{});
  EXPECT_EQ(keys.repeats(at(500)), (Changes{{enter, true}}));
  EXPECT_EQ(keys.repeats(at(520)), Changes{});
  EXPECT_EQ(keys.repeats(at(550)), (Changes{{enter, true}}));
  // Up pressed while A is held: up repeats now, after its own delay.
  keys.button(pad, number(PadButton::dpad_up), true, at(600));
  EXPECT_EQ(keys.repeats(at(1'000)), Changes{});
  EXPECT_EQ(keys.repeats(at(5'000)), (Changes{{up, true}}));
  EXPECT_EQ(keys.repeats(at(5'040)), Changes{});
  EXPECT_EQ(keys.repeats(at(5'050)), (Changes{{up, true}}));
  keys.button(pad, number(PadButton::dpad_up), false, at(5'060));
  EXPECT_EQ(keys.repeats(at(9'000)), Changes{});
}

// A controller's key changes through the player's features, as the window hands them over;
// what the game gets is kept.
struct PadThroughControls {
  PadThroughControls() {
    for (int line = 0; line < log_visible_rows * 3; ++line) {
      controls.text_character({static_cast<uint16_t>('a'), false}, 0, 0);
      controls.text_line_break(line % log_visible_rows == log_visible_rows - 1);
    }
  }
  void send(const Changes& changes, bool repeats = false) {
    for (const KeyChange& c : through_controls(changes, repeats, controls, taken)) {
      game.push_back(c);
    }
  }
  void button(PadButton b, bool pressed) {
    send(keys.button(pad, number(b), pressed, PadKeys::Clock::time_point{}));
  }
  GameClock clock{ClockOptions{.look_turns = 0, .max_ticks = 10, .tick_hz = std::nullopt}};
  PlayerControls controls{ControlsOptions{}, clock};
  PadKeys keys;
  TakenKeys taken;
  Changes game;
};

TEST(GamepadMap, TheShouldersPageTheTextLogAndAnOpenLogTakesEveryButton) {
  PadThroughControls p;
  // The left shoulder opens the log at its end.
  p.button(PadButton::left_shoulder, true);
  p.button(PadButton::left_shoulder, false);
  ASSERT_EQ(p.controls.overlay(), Overlay::log);
  const int end = p.controls.view().top();
  ASSERT_GT(end, 2);
  // Held, the d-pad's repeats scroll; the shoulders go a page back and on again.
  p.button(PadButton::dpad_up, true);
  p.send(p.keys.repeats(PadKeys::Clock::time_point{} + milliseconds(500)), true);
  EXPECT_EQ(p.controls.view().top(), end - 2);
  p.button(PadButton::dpad_up, false);
  p.button(PadButton::left_shoulder, true);
  p.button(PadButton::left_shoulder, false);
  EXPECT_LT(p.controls.view().top(), end - 2);
  p.button(PadButton::right_shoulder, true);
  p.button(PadButton::right_shoulder, false);
  EXPECT_GT(p.controls.view().top(), end - 2);
  // A is the log's too.
  p.button(PadButton::a, true);
  p.button(PadButton::a, false);
  EXPECT_EQ(p.controls.overlay(), Overlay::log);
  // B closes it, and the game saw none of it.
  p.button(PadButton::b, true);
  p.button(PadButton::b, false);
  EXPECT_EQ(p.controls.overlay(), Overlay::none);
  EXPECT_EQ(p.game, Changes{});
  // With nothing open, A and the d-pad are the game's again, press and release.
  p.button(PadButton::a, true);
  p.button(PadButton::a, false);
  EXPECT_EQ(p.game, (Changes{{enter, true}, {enter, false}}));
  // While skip runs, a button stops it and is not the game's.
  ASSERT_TRUE(p.controls.key_down(PlayerKey::skip));
  p.button(PadButton::dpad_down, true);
  p.button(PadButton::dpad_down, false);
  EXPECT_FALSE(p.controls.skipping());
  EXPECT_EQ(p.game.size(), 2u);
}

}  // namespace
}  // namespace velmo::host::player
