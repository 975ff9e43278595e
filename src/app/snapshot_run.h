#pragma once
// What a run does with snapshots: takes one of the machine as it stands, and starts from one by
// playing its input again and checking, part by part, that it came to the same machine.

#include <optional>
#include <string>
#include <vector>

#include "app/snapshot_file.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "platform/part.h"

namespace velmo::app {

// The screen as the snapshot's small picture: each pixel the mean of a 4 x 4 block.
SnapshotPicture small_picture(host::Machine& machine);

// The schedule of a run started from `snapshot`: its input, the check at its tick, then the
// events of `events` from that tick on (those before it are the snapshot's own).
host::EventSchedule resume_schedule(const Snapshot& snapshot, const host::EventSchedule& events);

// Each part's state as a 64-bit checksum (FNV-1a), for a point kept in memory: the input from
// the start brings the states back, the checksums prove it.
std::vector<platform::NamedState> part_checksums(const std::vector<platform::NamedState>& states);

// The first part whose state differs from the snapshot's, or none when all are the same.
std::optional<std::string> first_different_part(const std::vector<platform::NamedState>& now,
                                                const std::vector<platform::NamedState>& kept);

}  // namespace velmo::app
