#include "engine/place.h"

#include "engine/engine.h"

namespace velmo::engine {

namespace {

constexpr auto last_kind = PlaceKind::play;
// A record's bytes: its kind, three words and a double word.
constexpr std::size_t place_bytes = 1 + 3 * 2 + 4;

bool is_wait(const Place& p) {
  switch (p.kind) {
    case PlaceKind::ticks:
    case PlaceKind::play:
      return true;
    case PlaceKind::hotkey:
      return p.c == 0;
    case PlaceKind::menu:
      return p.b == menu_phase::waiting || p.b == menu_phase::release;
    default:
      return false;
  }
}

}  // namespace

Place take_place(Engine& e) {
  PlaceStack& s = e.place;
  if (!s.resuming()) script_fault(e, 0, "the snapshot's place ends before its wait");
  return s.resume[s.resume_next++];
}

Place take_place(Engine& e, PlaceKind kind) {
  const Place p = take_place(e);
  if (p.kind != kind) script_fault(e, 0, "the snapshot's place does not fit its levels");
  return p;
}

bool PlaceStack::at_wait() const {
  return waiting && !resuming() && !levels.empty() && is_wait(levels.back());
}

void PlaceStack::restart() {
  levels.clear();
  resume.clear();
  resume_next = 0;
  turn_at = 0;
  waiting = false;
}

void PlaceStack::write_state(platform::StateWriter& out) const {
  out.put(static_cast<uint32_t>(levels.size()));
  for (const Place& p : levels) {
    out.put(static_cast<uint8_t>(p.kind));
    out.put(p.a);
    out.put(p.b);
    out.put(p.c);
    out.put(p.d);
  }
}

void PlaceStack::read_state(platform::StateReader& in) {
  restart();
  resume.resize(in.get_count(place_bytes));
  for (Place& p : resume) {
    const auto kind = in.get<uint8_t>();
    if (kind > static_cast<uint8_t>(last_kind)) throw platform::StateDamaged("no such place");
    p.kind = static_cast<PlaceKind>(kind);
    in.get(p.a);
    in.get(p.b);
    in.get(p.c);
    in.get(p.d);
  }
  if (!resume.empty() && !is_wait(resume.back())) {
    throw platform::StateDamaged("the interpreter's place ends elsewhere than at a wait");
  }
}

}  // namespace velmo::engine
