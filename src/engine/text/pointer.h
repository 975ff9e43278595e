#pragma once
// The engine's own mouse pointer: its position in the state block follows the mouse driver at
// the start of every interpreter turn.

#include "engine/engine.h"
#include "engine/services/input.h"

namespace velmo::engine {

// Inline: it runs before every statement.
inline void track_pointer(Engine& e) {
  e.poll_point();
  const MouseState m = mouse_state(e);
  // The pointer is never drawn yet (nothing shows it), so the position is only stored. A local
  // copy of the segment, so that the byte stores need not reload where it lies.
  DataSegment ds = e.ds;
  ds.set_word(layout::sb::pointer_x, m.x);
  ds.set_word(layout::sb::pointer_y, static_cast<uint16_t>(m.y - 40));
}

}  // namespace velmo::engine
