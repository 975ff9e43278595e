#pragma once
// The scheduled input of a headless run: what happens at which tick of the virtual clock.
// Parsed once from the events file, then handed out in order by the headless host.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string_view>
#include <vector>

#include "host/input_events.h"

namespace velmo::host {

// Ordered by tick; events of one tick in the order of their lines.
using EventSchedule = std::vector<ScheduledEvent>;

// Reads the events text. `file_name` only labels errors, which are thrown as
// std::runtime_error("FILE:LINE: message").
EventSchedule parse_events(std::istream& in, std::string_view file_name);

// In order of ticks, each tick's snapshot first, else in the order given.
void sort_schedule(EventSchedule& events);

// Reads and parses an events file; a file that cannot be opened is an error too.
// An events file holds one short line a scheduled event; a larger file is refused unread.
inline constexpr std::size_t max_events_file = std::size_t{64} << 20;
EventSchedule load_events(const std::filesystem::path& path);

}  // namespace velmo::host
