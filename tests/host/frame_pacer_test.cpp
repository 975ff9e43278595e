// Fast-forward's rate on virtual time: the window's wait as it runs (show the picture when the
// frame pacer says so, then sleep to the tick's moment) with a game that draws a character
// every other tick. A picture shown in step with the display is held until its next refresh;
// while fast the window shows it out of step, which takes a millisecond. With Tab held the
// ticks, and so the characters, must come eight times as fast (a picture shown at every
// changed tick, in step, held them to about twice).
#include "host/player/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "host/player/tick_pacer.h"

namespace velmo::host::player {
namespace {

using Clock = TickPacer::Clock;
using std::chrono::microseconds;

constexpr auto refresh = microseconds(16'667);

// The next refresh of a display that refreshes at the multiples of `refresh` from `start`.
Clock::time_point next_refresh(Clock::time_point start, Clock::time_point now) {
  return start + (now - start) / refresh * refresh + refresh;
}

struct Rates {
  double characters = 0;  // a second
  double pictures = 0;    // shown a second
};

// What the game and the window show over ten seconds of virtual time.
Rates rates(bool fast) {
  const Clock::time_point start{};
  TickPacer ticks(60, start);
  FramePacer frames;
  Clock::time_point now = start;
  const Clock::time_point end = start + std::chrono::seconds(10);
  bool changed = false;
  int characters = 0;
  int shown = 0;
  for (uint64_t tick = 1; now < end; ++tick) {
    if (changed && frames.due(now, fast)) {
      now = fast ? now + std::chrono::milliseconds(1) : next_refresh(start, now);
      frames.shown(now);
      ++shown;
      changed = false;
    }
    now = std::max(now, ticks.next_moment(fast));
    ticks.ticked(now, fast);
    if (tick % 2 == 0) {
      ++characters;
      changed = true;
    }
  }
  return {characters / 10.0, shown / 10.0};
}

TEST(FramePacer, TabHeldShowsTextEightTimesAsFast) {
  const Rates normal = rates(false);
  const Rates fast = rates(true);
  EXPECT_NEAR(normal.characters, 30.0, 0.5);
  EXPECT_NEAR(fast.characters / normal.characters, 8.0, 0.1)
      << normal.characters << " and " << fast.characters << " characters a second";
  // Every changed picture is shown at the normal pace; when fast, one a refresh at most.
  EXPECT_NEAR(normal.pictures, 30.0, 0.5);
  EXPECT_LE(fast.pictures, 60.0);
  EXPECT_GT(fast.pictures, 50.0);
}

TEST(FramePacer, ShowsEveryPictureAtTheNormalPaceAndOneARefreshWhenFast) {
  FramePacer frames;
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::seconds(1);
  frames.shown(t0);
  for (const auto after : {microseconds(0), microseconds(2'000), microseconds(16'666)}) {
    EXPECT_TRUE(frames.due(t0 + after, false));
    EXPECT_FALSE(frames.due(t0 + after, true));
  }
  EXPECT_TRUE(frames.due(t0 + refresh, true));
}

}  // namespace
}  // namespace velmo::host::player
