#pragma once
// What an author wants to know of a song in a bank: how long it lasts, what it holds, where it
// loops.

#include <cstdint>
#include <optional>

#include "format/song_bank.h"

namespace velmo::tools::music {

struct SongInfo {
  uint64_t ticks = 0;     // the song's own ticks, to its end
  double seconds = 0;     // under its tempo changes
  uint32_t events = 0;    // channel messages and tempo changes
  uint16_t channels = 0;  // bit n: channel n + 1 is used
  std::optional<uint64_t> loop_tick;
};

// The song must be one that the bank's reader took.
SongInfo describe(const format::song_bank::Song& song);

}  // namespace velmo::tools::music
