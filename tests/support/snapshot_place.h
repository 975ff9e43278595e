#pragma once
// The interpreter's place a snapshot holds (engine/place.h), read from its engine part alone:
// what the tests of snapshots look at to know which levels a point stood in.

#include <vector>

#include "app/snapshot_file.h"
#include "engine/place.h"

namespace velmo::test {

std::vector<engine::Place> snapshot_place(const app::Snapshot& snapshot);
// The snapshot with its place made `place` (a test's damaged file).
void set_snapshot_place(app::Snapshot& snapshot, const std::vector<engine::Place>& place);

}  // namespace velmo::test
