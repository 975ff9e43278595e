#pragma once
// The pace of a drawing that takes no game time but is long enough to be seen as it happens
// (the circle reveal), for the players that show it: each step has its moment, at a steady rate
// from the first, and a frame is shown when the steps since the last one are a display
// refresh's worth; the drawing is held back only there, so the steps between two frames run at
// full speed.

#include <chrono>
#include <cstdint>
#include <optional>

#include "host/player/tick_pacer.h"

namespace velmo::host::player {

class DrawingPacer {
 public:
  using Clock = TickPacer::Clock;
  // Steps a full-screen drawing has, which reveal_ms times; smaller ones in proportion.
  static constexpr int full_steps = 640;
  static constexpr auto frame_interval = std::chrono::microseconds(16'667);

  explicit DrawingPacer(uint32_t reveal_ms) : reveal_ms_(reveal_ms) {}

  // Step `done` of `total` is done at `now`: the moment to show the picture and hold the
  // drawing until, or nothing when this step is not shown (or reveal_ms is 0). A step of 1 or
  // less starts a new drawing.
  std::optional<Clock::time_point> frame_moment(int done, int total, Clock::time_point now);

 private:
  uint32_t reveal_ms_;
  Clock::time_point start_;
  Clock::time_point last_frame_;
};

}  // namespace velmo::host::player
