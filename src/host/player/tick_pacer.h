#pragma once
// When the window player's next tick may come, in real time. The game clock is the headless
// one (ticks come at the wait points and the busy-loop floor); this only holds each tick back
// until its moment, so that the game runs at --tick-hz and a recording replays headless.

#include <chrono>
#include <cstdint>

namespace velmo::host::player {

class TickPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Fast-forward (Tab held) runs the clock this many times faster.
  static constexpr int fast_factor = 8;

  TickPacer(uint32_t ticks_per_second, Clock::time_point start);

  // The moment the next tick is due.
  Clock::time_point next_moment(bool fast) const { return last_ + step(fast); }

  // A tick was taken at `now` (at or after its moment). A tick that comes later than one step
  // after its moment (the window was dragged, the game computed, the player paused) starts
  // the count afresh from now, so the clock does not rush to catch up; a smaller lateness is
  // kept up with, so the rate holds over time.
  void ticked(Clock::time_point now, bool fast);

  Clock::duration step(bool fast) const { return fast ? interval_ / fast_factor : interval_; }

 private:
  Clock::duration interval_;
  Clock::time_point last_;
};

}  // namespace velmo::host::player
