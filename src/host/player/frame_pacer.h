#pragma once
// How often a player shows the picture while the clock runs faster than the display (Tab held,
// skip): once a display refresh at most, and without waiting for the display. A renderer in
// step with the display holds each picture until the next refresh, so a picture shown at every
// changed tick would hold the ticks to the display's rate (text came only about twice as fast
// with Tab held); the window leaves that step while the clock runs fast.

#include <chrono>

#include "host/player/tick_pacer.h"

namespace velmo::host::player {

class FramePacer {
 public:
  using Clock = TickPacer::Clock;
  static constexpr auto frame_interval = std::chrono::microseconds(16'667);

  // True when a picture is to be shown at `now`: always at the normal pace, when the clock
  // runs fast once a refresh has passed since the last was shown.
  bool due(Clock::time_point now, bool fast) const {
    return !fast || now - last_ >= frame_interval;
  }
  // A picture was shown; `now` is when showing it returned.
  void shown(Clock::time_point now) { last_ = now; }

 private:
  Clock::time_point last_;
};

}  // namespace velmo::host::player
