#pragma once
// How long the page sleeps towards its next tick. A browser's timer waits 4 ms at the least
// once nested, and the page's sleeps are nested: a sleep asked for a tick 2 ms away (Tab held,
// eight ticks a refresh's worth of time) would take 4, and fast-forward would come only about
// four times as fast. So while the clock runs fast a tick due sooner than that comes at once:
// the tick pacer counts it at its moment, so the ticks run at most that far ahead of their
// moments and the rate holds over time.

#include <chrono>
#include <optional>

#include "host/player/tick_pacer.h"

namespace velmo::host::web {

// The shortest sleep a browser gives a page that sleeps again and again.
inline constexpr auto browser_timer_floor = std::chrono::milliseconds(4);

// The whole milliseconds to sleep at `now` for a tick due at `moment` (rounded up: the tick
// never comes early), or none when it is to come now.
inline std::optional<std::chrono::milliseconds> timer_sleep(
    player::TickPacer::Clock::time_point now, player::TickPacer::Clock::time_point moment,
    bool fast) {
  if (now >= moment) return std::nullopt;
  if (fast && moment - now < browser_timer_floor) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(moment - now);
}

}  // namespace velmo::host::web
