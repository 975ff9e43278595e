// The window player's plain parts, checked without a display: the physical-key table, the
// pacing of ticks, the letterbox and the recorder's events files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/event_schedule.h"
#include "host/key_names.h"
#include "host/player/scancodes.h"
#include "host/player/tick_pacer.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/notice.h"
#include "host/sdl/recorder.h"

namespace velmo::host::sdl {
namespace {

using player::set1_bytes;
using player::TickPacer;

using Bytes = std::vector<uint8_t>;

// SDL's scancodes are the USB usage codes; the numbers are written out so that the test
// needs no SDL header.
TEST(WindowKeys, PhysicalKeysSendTheirSet1Bytes) {
  struct Case {
    const char* key;
    int usage;
    Bytes down;
    Bytes up;
  };
  const std::vector<Case> cases = {
      {"A", 4, {0x1E}, {0x9E}},
      {"Z", 29, {0x2C}, {0xAC}},
      {"1", 30, {0x02}, {0x82}},
      {"0", 39, {0x0B}, {0x8B}},
      {"Enter", 40, {0x1C}, {0x9C}},
      {"Esc", 41, {0x01}, {0x81}},
      {"Space", 44, {0x39}, {0xB9}},
      {"F1", 58, {0x3B}, {0xBB}},
      {"F10", 67, {0x44}, {0xC4}},
      {"F11", 68, {0x57}, {0xD7}},
      {"Insert", 73, {0xE0, 0x52}, {0xE0, 0xD2}},
      {"Delete", 76, {0xE0, 0x53}, {0xE0, 0xD3}},
      {"Right", 79, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"Up", 82, {0xE0, 0x48}, {0xE0, 0xC8}},
      {"keypad /", 84, {0xE0, 0x35}, {0xE0, 0xB5}},
      {"keypad Enter", 88, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"keypad 1", 89, {0x4F}, {0xCF}},
      {"keypad 8", 96, {0x48}, {0xC8}},
      {"keypad 0", 98, {0x52}, {0xD2}},
      {"keypad .", 99, {0x53}, {0xD3}},
      {"no conversion", 139, {0x7B}, {0xFB}},
      {"left Ctrl", 224, {0x1D}, {0x9D}},
      {"left Shift", 225, {0x2A}, {0xAA}},
      {"right Ctrl", 228, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"right Alt", 230, {0xE0, 0x38}, {0xE0, 0xB8}},
      // Keys a PC keyboard lacks send nothing.
      {"no key", 0, {}, {}},
      {"F13", 104, {}, {}},
      {"past the table", 300, {}, {}},
      {"negative", -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(set1_bytes(c.usage, true), c.down);
    EXPECT_EQ(set1_bytes(c.usage, false), c.up);
  }
}

// The events files name letters and digits by their place; the window must send the same.
TEST(WindowKeys, LettersAndDigitsAgreeWithTheEventsFileNames) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string name(1, letters[i]);
    EXPECT_EQ(set1_bytes(static_cast<int>(4 + i), true), key_bytes(name, true)) << name;
  }
  const std::string digits = "1234567890";
  for (size_t i = 0; i < digits.size(); ++i) {
    const std::string name(1, digits[i]);
    EXPECT_EQ(set1_bytes(static_cast<int>(30 + i), true), key_bytes(name, true)) << name;
  }
}

// ---- Pacing ------------------------------------------------------------------------------

using Clock = TickPacer::Clock;
using std::chrono::milliseconds;

TEST(TickPacer, KeepsTheRateYetDoesNotRushAfterAPause) {
  const Clock::time_point t0{};
  TickPacer pacer(50, t0);  // 20 ms a tick
  EXPECT_EQ(pacer.next_moment(false), t0 + milliseconds(20));
  // A tick taken a little late keeps the beat: the next is due 20 ms after the last moment.
  pacer.ticked(t0 + milliseconds(23), false);
  EXPECT_EQ(pacer.next_moment(false), t0 + milliseconds(40));
  // Late by more than a tick (a pause): counted from now, not a burst of ticks to catch up.
  pacer.ticked(t0 + milliseconds(1000), false);
  EXPECT_EQ(pacer.next_moment(false), t0 + milliseconds(1020));
  // Fast-forward: eight times as many ticks.
  const Clock::duration fast_step = std::chrono::microseconds(2500);
  EXPECT_EQ(pacer.next_moment(true), t0 + milliseconds(1000) + fast_step);
  pacer.ticked(pacer.next_moment(true), true);
  EXPECT_EQ(pacer.next_moment(true), t0 + milliseconds(1000) + 2 * fast_step);
}

TEST(TickPacer, SixtyTicksTakeOneSecond) {
  const Clock::time_point t0{};
  TickPacer pacer(60, t0);
  for (int i = 0; i < 60; ++i) pacer.ticked(pacer.next_moment(false), false);
  const auto last = pacer.next_moment(false) - pacer.step(false);
  EXPECT_NEAR(std::chrono::duration<double>(last - t0).count(), 1.0, 1e-6);
}

// ---- Letterbox ---------------------------------------------------------------------------

TEST(Letterbox, WholeScalesCentredFractionalOnlyBelowOne) {
  struct Case {
    int w, h;
    Rect picture;
  };
  const std::vector<Case> cases = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},  // 2x, bars on all sides
      {1300, 1500, {10, 270, 1280, 960}},
      {700, 2000, {30, 760, 640, 480}},  // a tall window: still 1:1, not stretched
      {320, 300, {0, 30, 320, 240}},     // too small for 1:1: proportions kept
      {800, 240, {240, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(fit_picture(c.w, c.h), c.picture);
  }
}

// --scale fit: the window filled along one side, the picture enlarged by the whole factor
// that does not pass its size before the one smooth step.
TEST(Letterbox, FitFillsOneSideAndEnlargesByTheWholeFactorBelow) {
  struct Case {
    int w, h;
    Rect picture;
    int factor;
  };
  const std::vector<Case> cases = {
      {640, 480, {0, 0, 640, 480}, 1},
      {1280, 960, {0, 0, 1280, 960}, 2},
      {1000, 600, {100, 0, 800, 600}, 1},     // wider than 4:3: bars left and right
      {1920, 1080, {240, 0, 1440, 1080}, 2},  // 2.25 times: 2 sharp, then the smooth step
      {3840, 2160, {480, 0, 2880, 2160}, 4},  // 4.5 times
      {1366, 768, {171, 0, 1024, 768}, 1},    // 1.6 times: below 2, so 1
      {1279, 959, {0, 0, 1278, 959}, 1},      // a pixel short of 2, rounded down
      {800, 1200, {0, 300, 800, 600}, 1},     // a phone upright: bars above and below
      {320, 240, {0, 0, 320, 240}, 1},        // smaller than the screen: never below 1
      {0, 0, {0, 0, 1, 1}, 1},                // a window with no size yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(fill_picture(c.w, c.h), c.picture);
    EXPECT_EQ(sharp_factor(fill_picture(c.w, c.h)), c.factor);
  }
}

TEST(Letterbox, WindowPointsFallOnScreenPixelsClampedAtTheBars) {
  const Rect twice{320, 60, 1280, 960};
  struct Case {
    int x, y;
    Point screen;
  };
  const std::vector<Case> cases = {
      {320, 60, {0, 0}},      {321, 61, {0, 0}},  {322, 62, {1, 1}}, {1599, 1019, {639, 479}},
      {960, 540, {320, 240}}, {0, 500, {0, 220}},  // on the left bar: the left edge
      {1919, 0, {639, 0}},                         // top right corner bar
      {319, 59, {0, 0}},  // just outside: clamped, not rounded into the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(to_screen(twice, c.x, c.y), c.screen);
  }
  // A picture shrunk to half: each window pixel covers two screen pixels.
  EXPECT_EQ(to_screen({0, 30, 320, 240}, 1, 31), (Point{2, 2}));
}

TEST(Letterbox, TheLargestWholeScaleThatFitsTheDesktop) {
  EXPECT_EQ(fitting_scale(1280, 1024), 2);
  EXPECT_EQ(fitting_scale(1920, 1040), 2);
  EXPECT_EQ(fitting_scale(3840, 2160), 4);
  EXPECT_EQ(fitting_scale(1919, 1440), 2);
  EXPECT_EQ(fitting_scale(600, 400), 1);  // never below 1
}

// ---- Recorder ----------------------------------------------------------------------------

// What the recorder writes, the events parser reads back to the same input at the same ticks.
TEST(Recorder, ARecordingParsesBackToTheInputItRecorded) {
  std::ostringstream text;
  Recorder r(text, "start.scr");
  const Bytes right_ctrl = set1_bytes(228, true);
  const Bytes right_ctrl_up = set1_bytes(228, false);
  r.key(3, set1_bytes(44, true), true);  // space: by name
  r.key(3, set1_bytes(44, false), false);
  r.key(4, set1_bytes(82, true), true);  // up: a named E0 key
  r.key(5, right_ctrl, true);            // no name: raw bytes
  r.key(6, right_ctrl_up, false);
  r.key(7, set1_bytes(58, false), false);  // F1 released
  r.mouse(8, 100, 200);
  r.button(8, MouseButton::left, true);
  r.button(9, MouseButton::right, false);
  r.note(9, "screenshot shot.png");
  r.quit(10);

  const std::string written = text.str();
  EXPECT_NE(written.find("3 key space down"), std::string::npos) << written;
  EXPECT_NE(written.find("4 key up down"), std::string::npos) << written;
  EXPECT_NE(written.find("5 key scan:E0,1D down"), std::string::npos) << written;

  std::istringstream in(written);
  const EventSchedule parsed = parse_events(in, "recording");
  const EventSchedule expected = {
      {3, KeyBytes{{0x39}}},
      {3, KeyBytes{{0xB9}}},
      {4, KeyBytes{{0xE0, 0x48}}},
      {5, KeyBytes{right_ctrl}},
      {6, KeyBytes{right_ctrl_up}},
      {7, KeyBytes{{0xBB}}},
      {8, MouseMove{100, 200}},
      {8, ButtonChange{MouseButton::left, true}},
      {9, ButtonChange{MouseButton::right, false}},
      {10, Quit{}},
  };
  EXPECT_EQ(parsed, expected);
}

}  // namespace
// The screenshot's notice fits one line of the bar (78 columns): a long path keeps its end,
// bytes that are no printable ASCII (a UTF-8 folder name) show as '?'.
TEST(Notice, KeepsToOneLineOfPrintableText) {
  const std::string long_dir(100, 'd');
  struct Case {
    std::string text;
    std::string shown;
  };
  for (const Case& c : {
           Case{"Screenshot: game/velmo-0001.png", "Screenshot: game/velmo-0001.png"},
           Case{"Screenshot: \xE6\x98\x9F/velmo-0001.png", "Screenshot: ?\?\?/velmo-0001.png"},
           Case{"Screenshot: /" + long_dir + "/velmo-0001.png",
                "..." + std::string(60, 'd') + "/velmo-0001.png"},
       }) {
    EXPECT_EQ(notice_line(c.text), c.shown) << c.text;
  }
}

}  // namespace velmo::host::sdl
