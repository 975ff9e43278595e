#pragma once
// What a run does with snapshots beside reading their states: the small picture, the input
// that led to one and the events that follow it, and the part-by-part comparison.

#include <vector>

#include "app/snapshot_file.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "platform/part.h"

namespace velmo::app {

// The screen as the snapshot's small picture: each pixel the mean of a 4 x 4 block.
SnapshotPicture small_picture(host::Machine& machine);

// The snapshot's input as events, all before its tick (SnapshotRefused when it is not so).
host::EventSchedule snapshot_inputs(const Snapshot& snapshot);

// The events of `events` that a run started from `snapshot` still has to meet: those after its
// tick, and those of its tick that come after a snapshot taken as it begins (its input). The
// snapshots and rewind points of that tick were taken before it.
host::EventSchedule events_after_snapshot(const Snapshot& snapshot,
                                          const host::EventSchedule& events);

// Each part's state as a 64-bit checksum (FNV-1a), to tell runs apart.
std::vector<platform::NamedState> part_checksums(const std::vector<platform::NamedState>& states);

}  // namespace velmo::app
