#pragma once
// What can happen to the machine at a tick of the game clock: the input a person gives (keys,
// the pointer, its buttons) and, in an events file, the dumps and the end of the run.

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "host/host.h"

namespace velmo::host {

// Scan code set 1 bytes, fed to the keyboard controller one by one.
struct KeyBytes {
  std::vector<uint8_t> bytes;
  bool operator==(const KeyBytes&) const = default;
};

// A new pointer position in mouse-driver coordinates.
struct MouseMove {
  int x = 0;
  int y = 0;
  bool operator==(const MouseMove&) const = default;
};

struct ButtonChange {
  MouseButton button = MouseButton::left;
  bool down = false;
  bool operator==(const ButtonChange&) const = default;
};

struct Screenshot {
  std::filesystem::path file;
  bool operator==(const Screenshot&) const = default;
};

struct DumpState {
  std::filesystem::path file;
  bool operator==(const DumpState&) const = default;
};

struct Quit {
  bool operator==(const Quit&) const = default;
};

// A snapshot of the whole machine, taken as its tick begins: after the tick, before its input.
struct TakeSnapshot {
  std::filesystem::path file;
  bool operator==(const TakeSnapshot&) const = default;
};

// A point the window can rewind to, kept in memory, as its tick begins.
struct RewindPoint {
  bool operator==(const RewindPoint&) const = default;
};

using EventAction = std::variant<KeyBytes, MouseMove, ButtonChange, Screenshot, DumpState, Quit,
                                 TakeSnapshot, RewindPoint>;

// Whether an event goes before the other events of its tick.
inline bool starts_its_tick(const EventAction& action) {
  return std::holds_alternative<TakeSnapshot>(action) ||
         std::holds_alternative<RewindPoint>(action);
}

// What a person gives through a window or a page, as it reaches the machine.
using LiveInput = std::variant<KeyBytes, MouseMove, ButtonChange>;

// Whether an event is a person's input (one of LiveInput's kinds).
inline bool is_input(const EventAction& action) {
  return std::holds_alternative<KeyBytes>(action) || std::holds_alternative<MouseMove>(action) ||
         std::holds_alternative<ButtonChange>(action);
}

// One event at the tick it is due.
struct ScheduledEvent {
  uint64_t tick = 0;
  EventAction action;
  bool operator==(const ScheduledEvent&) const = default;
};

}  // namespace velmo::host
