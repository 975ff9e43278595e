#pragma once
// What the snapshot keys of a player (F5, F9, Backspace) leave for the run, the same in the
// window and the page: the snapshot to announce once written, and the load or the step back
// asked for.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "host/game_clock.h"

namespace velmo::host::player {

struct SnapshotKeys {
  std::optional<std::pair<uint64_t, std::filesystem::path>> due;  // F5's tick and file
  std::optional<std::filesystem::path> load_request;              // F9's
  bool rewind_request = false;                                    // Backspace's

  // After each tick: F5's file once its tick has passed (to be announced, once), and a rewind
  // point scheduled as the next second begins.
  std::optional<std::filesystem::path> ticked(GameClock& clock, uint32_t tick_hz,
                                              bool rewind_points) {
    std::optional<std::filesystem::path> written;
    if (due && clock.ticks() >= due->first) written = std::exchange(due, std::nullopt)->second;
    const uint64_t second = std::max<uint32_t>(tick_hz, 1);
    if (rewind_points && (clock.ticks() + 1) % second == 0)
      clock.schedule_first({clock.ticks() + 1, RewindPoint{}});
    return written;
  }

  // A run started again (its clock restarted): nothing pending, its start the first rewind
  // point.
  void start_again(GameClock& clock) {
    due.reset();
    rewind_request = false;
    clock.schedule_first({0, RewindPoint{}});
  }
};

}  // namespace velmo::host::player
