#pragma once
// What a player's display shows: the DOS console while the video mode is a text mode (the VGA
// shows nothing then), else the VGA's picture.

#include <cstdint>

#include "host/host.h"
#include "host/text_console.h"

namespace velmo::host {

// Moves whenever the shown picture may have changed (a mode set moves the machine's count).
inline uint64_t display_changes(const Machine& machine, const TextConsole& console) {
  return machine.picture_changes() + console.changes();
}

inline void render_display(Machine& machine, const TextConsole& console, Frame& frame) {
  if (is_text_mode(machine.video_mode())) {
    console.render(machine, frame);
  } else {
    machine.render(frame);
  }
}

}  // namespace velmo::host
