#pragma once
// Where the interpreter stands in its nested levels, as plain records, so that a snapshot can
// hold it and a load can go on from it. A level that may be on the native stack at a wait
// point pushes one record as it calls its child and pops it when the child returns (PlaceGuard);
// a wait loop's record is the innermost. A load reads the records into `resume` and each level,
// given its record, enters its child at the recorded place (engine/statements/resume.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/part.h"

namespace velmo::engine {

struct Engine;

enum class PlaceKind : uint8_t {
  // The children of a run_block level. a: where the level goes on (hotkey), the block's 01h
  // (brace) or the character's first byte; hotkey: b the bound block, c 0 while its input is
  // still held, 1 while the block runs.
  brace,
  hotkey,
  narrow_character,
  wide_character,
  // Statements. a: the position after the statement. then_block and then_wait end there once
  // their child (a block, or a wait of those below) has ended; procedure is a then_block of
  // CALLPROC.
  then_block,
  then_wait,
  procedure,
  if_then,      // the child is the branch taken: b 1 the first, 0 an else (a unused)
  while_body,   // a: the WHILE's own position (its condition follows)
  menu,         // b: menu_phase; c: the input whose procedure runs or is waited on
  call_script,  // b: the call depth it found, c: the hot-key busy flag, d: the bindings
  wait_clear,   // b: the argument count, c: the first argument
  // Waits. ticks: a the count of tick_a to reach; key_wait: b 0 while waiting for the press, 1
  // for the release; fade: a the step, b the fill is for good; play: a the slot. The innermost
  // record is ticks, play, a menu waiting or waiting for a release, or a hot-key's release;
  // key_wait and fade wait in a ticks record of their own.
  ticks,
  key_wait,
  fade,
  play,
};

// The stages of MENU_LOOP.
namespace menu_phase {
inline constexpr uint16_t on_entry = 0;
inline constexpr uint16_t waiting = 1;
inline constexpr uint16_t each_pass = 2;
inline constexpr uint16_t input = 3;
inline constexpr uint16_t release = 4;
}  // namespace menu_phase

struct Place {
  PlaceKind kind = PlaceKind::brace;
  uint16_t a = 0;
  uint16_t b = 0;
  uint16_t c = 0;
  uint32_t d = 0;
};

// The records of the levels now running, and those a load has still to enter.
struct PlaceStack {
  std::vector<Place> levels;
  std::vector<Place> resume;
  std::size_t resume_next = 0;
  // The position of the statement whose turn runs now: what a hot-key block goes on from.
  uint16_t turn_at = 0;
  // The engine waits for its host (a tick) at a point whose record is the innermost.
  bool waiting = false;

  PlaceStack() { levels.reserve(64); }
  bool resuming() const { return resume_next < resume.size(); }
  // Whether a snapshot taken now can be resumed: the engine waits in a wait loop.
  bool at_wait() const;

  // The lifecycle of platform/part.h: a run starts and restarts with no level running.
  void keep_start_state() {}
  void restart();
  void write_state(platform::StateWriter& out) const;
  // The records go to `resume`, for the load's re-entry.
  void read_state(platform::StateReader& in);
};

// The next record a load enters, of the kind the level expects: a place that does not fit the
// levels ends as a script fault (the file is damaged or another script's).
Place take_place(Engine& e);
Place take_place(Engine& e, PlaceKind kind);

// Pushes a record for the life of the call it is made in.
class PlaceGuard {
 public:
  PlaceGuard(PlaceStack& stack, const Place& place) : stack_(stack), index_(stack.levels.size()) {
    stack_.levels.push_back(place);
  }
  ~PlaceGuard() { stack_.levels.pop_back(); }
  PlaceGuard(const PlaceGuard&) = delete;
  PlaceGuard& operator=(const PlaceGuard&) = delete;
  Place& place() { return stack_.levels[index_]; }

 private:
  PlaceStack& stack_;
  std::size_t index_;
};

}  // namespace velmo::engine
