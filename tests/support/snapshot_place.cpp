#include "support/snapshot_place.h"

#include <span>
#include <stdexcept>

#include "app/session.h"

namespace velmo::test {

namespace {

// The engine's run fields come first, as a new session's engine writes them before its empty
// place (a count of 0).
std::size_t run_fields() {
  const app::Session fresh(app::SessionOptions{});
  for (const platform::NamedState& p : fresh.part_states())
    if (p.part == "engine") return p.bytes.size() - 4;
  throw std::logic_error("a session has no engine part");
}

std::vector<uint8_t>& engine_part(app::Snapshot& snapshot) {
  for (platform::NamedState& p : snapshot.parts)
    if (p.part == "engine") return p.bytes;
  throw std::runtime_error("the snapshot has no engine part");
}

}  // namespace

std::vector<engine::Place> snapshot_place(const app::Snapshot& snapshot) {
  app::Snapshot s = snapshot;
  const std::vector<uint8_t>& bytes = engine_part(s);
  engine::PlaceStack place;
  platform::StateReader in(std::span<const uint8_t>(bytes).subspan(run_fields()));
  place.read_state(in);
  return place.resume;
}

void set_snapshot_place(app::Snapshot& snapshot, const std::vector<engine::Place>& place) {
  std::vector<uint8_t>& bytes = engine_part(snapshot);
  bytes.resize(run_fields());
  engine::PlaceStack stack;
  stack.levels = place;
  platform::StateWriter out;
  stack.write_state(out);
  bytes.insert(bytes.end(), out.bytes().begin(), out.bytes().end());
}

}  // namespace velmo::test
