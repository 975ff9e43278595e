#include "host/player/drawing_pacer.h"

namespace velmo::host::player {

std::optional<DrawingPacer::Clock::time_point> DrawingPacer::frame_moment(int done, int total,
                                                                          Clock::time_point now) {
  if (reveal_ms_ == 0 || total <= 0) return std::nullopt;
  if (done <= 1) {
    start_ = now;
    last_frame_ = now;
  }
  const auto step_time =
      std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(reveal_ms_)) /
      full_steps;
  const Clock::time_point moment = start_ + step_time * done;
  if (done < total && moment - last_frame_ < frame_interval) return std::nullopt;
  last_frame_ = moment;
  return moment;
}

}  // namespace velmo::host::player
