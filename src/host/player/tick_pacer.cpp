#include "host/player/tick_pacer.h"

#include <algorithm>

namespace velmo::host::player {

TickPacer::TickPacer(uint32_t ticks_per_second, Clock::time_point start)
    : interval_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                std::max<uint32_t>(ticks_per_second, 1)),
      last_(start) {}

void TickPacer::ticked(Clock::time_point now, bool fast) {
  const Clock::time_point moment = next_moment(fast);
  last_ = now - moment > step(fast) ? now : moment;
}

}  // namespace velmo::host::player
