// The page's fast-forward on virtual time: its wait as web_host.cpp runs it (show the picture
// when the frame pacer says so, then sleep towards the tick's moment) in a browser whose
// nested timers wait 4 ms at the least, with a game that draws a character every other tick.
// With Tab held the ticks, and so the characters, must come eight times as fast (a sleep
// asked for every fast tick, held to the timer's floor, gave about four times).
#include "host/web/timer_sleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "host/player/frame_pacer.h"
#include "host/player/tick_pacer.h"

namespace velmo::host::web {
namespace {

using Clock = player::TickPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Rates {
  double characters = 0;  // a second
  double ticks = 0;
  Clock::duration most_ahead{};  // the earliest a tick came before its moment
};

// What the game shows over ten seconds of virtual time; drawing a picture takes a millisecond.
Rates rates(bool fast) {
  const Clock::time_point start{};
  player::TickPacer ticks(60, start);
  player::FramePacer frames;
  Clock::time_point now = start;
  const Clock::time_point end = start + std::chrono::seconds(10);
  bool changed = false;
  Rates r;
  uint64_t tick = 0;
  while (now < end) {
    for (;;) {
      if (changed && frames.due(now, fast)) {
        now += milliseconds(1);
        frames.shown(now);
        changed = false;
      }
      const auto left = timer_sleep(now, ticks.next_moment(fast), fast);
      if (!left) break;
      now += std::max<Clock::duration>(*left, browser_timer_floor);
    }
    r.most_ahead = std::max(r.most_ahead, ticks.next_moment(fast) - now);
    ticks.ticked(now, fast);
    if (++tick % 2 == 0) {
      r.characters += 0.1;
      changed = true;
    }
  }
  r.ticks = static_cast<double>(tick) / 10;
  return r;
}

TEST(TimerSleep, TabHeldShowsTextEightTimesAsFastDespiteTheTimersFloor) {
  const Rates normal = rates(false);
  const Rates fast = rates(true);
  EXPECT_NEAR(normal.ticks, 60.0, 0.5);
  EXPECT_NEAR(normal.characters, 30.0, 0.5);
  EXPECT_NEAR(fast.characters / normal.characters, 8.0, 0.1)
      << normal.characters << " and " << fast.characters << " characters a second";
  // At the normal pace no tick comes early; when fast, none further ahead than the floor.
  EXPECT_LE(normal.most_ahead, Clock::duration::zero());
  EXPECT_LE(fast.most_ahead, browser_timer_floor);
}

TEST(TimerSleep, SleepsWholeMillisecondsUpToTheMomentOrGoesOnNow) {
  const Clock::time_point now = Clock::time_point{} + std::chrono::seconds(1);
  struct Case {
    Clock::duration left;
    bool fast;
    std::optional<milliseconds> sleep;
  };
  const Case cases[] = {
      {microseconds(-1), false, std::nullopt},          // due already
      {microseconds(0), true, std::nullopt},            // due now
      {microseconds(16'667), false, milliseconds(17)},  // rounded up, never early
      {microseconds(2'083), false, milliseconds(3)},    // at the normal pace, slept for
      {microseconds(3'999), true, std::nullopt},        // fast and under the floor: now
      {microseconds(4'000), true, milliseconds(4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timer_sleep(now, now + c.left, c.fast), c.sleep)
        << std::chrono::duration_cast<microseconds>(c.left).count() << " us, fast " << c.fast;
  }
}

}  // namespace
}  // namespace velmo::host::web
