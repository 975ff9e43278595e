#pragma once
// What a run does with snapshots beside reading their states: the small picture, the input
// that led to one and the events that follow it, and the part-by-part comparison.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/snapshot_file.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "platform/dos_files.h"
#include "platform/part.h"

namespace velmo::app {

// The screen as the snapshot's small picture: each pixel the mean of a 4 x 4 block.
SnapshotPicture small_picture(host::Machine& machine);

// The game being run, told by its first script (word 1 of the command tail) as `files` find it;
// a script that cannot be read is one of no bytes (the run then stops at its start anyway).
SnapshotGame game_of(platform::DosDirectory& files, std::string_view command_tail);
// Why a run of `game` cannot go on from `snapshot` (one of another game), or empty.
std::string other_game(const Snapshot& snapshot, const SnapshotGame& game);
// Why a load (F9) would refuse the file: it is no snapshot this velmo reads or one of another
// game; empty when it can be loaded.
std::string load_problem(const std::filesystem::path& file, const SnapshotGame& game);

// The snapshot's input as events, all before its tick (SnapshotRefused when it is not so).
host::EventSchedule snapshot_inputs(const Snapshot& snapshot);

// The events of `events` that a run started from `snapshot` still has to meet: those after its
// tick, and those of its tick that come after a snapshot taken as it begins (its input). The
// snapshots and rewind points of that tick were taken before it.
host::EventSchedule events_after_snapshot(const Snapshot& snapshot,
                                          const host::EventSchedule& events);

}  // namespace velmo::app
