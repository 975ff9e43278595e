#pragma once
// The engine's own mouse pointer, drawn on the screen page: its position in the state block
// follows the mouse driver at the start of every interpreter turn, and while it is shown the
// drawn pointer follows too.

#include <cstdint>

#include "engine/engine.h"
#include "engine/services/input.h"

namespace velmo::engine {

// Writes the arrow's image and mask into their engine variables (part of the program's data).
void load_pointer_shape(Engine& e);

// Save the screen under the pointer at (pointer_x, pointer_y) and draw it; put the saved bytes
// back. Both program the VGA registers they use and leave them so.
void draw_pointer(Engine& e);
void erase_pointer(Engine& e);
// The same, leaving the VGA registers (and their index ports) as the caller had them; for
// drawing that must not disturb the caller's register set-up. pointer_visible is unchanged.
void show_pointer(Engine& e);
void hide_pointer(Engine& e);

// A shown pointer whose mouse position changed: erase, store the new position, draw.
void move_pointer(Engine& e, uint16_t x, uint16_t y);

// The pointer's part of a turn with the mouse state `m`: while the pointer is hidden it only
// stores the position, as cheaply as that can be.
inline void place_pointer(Engine& e, const MouseState& m) {
  // A local copy of the segment, so that the stores need not reload where it lies.
  DataSegment ds = e.ds;
  const auto y = static_cast<uint16_t>(m.y - 40);
  if (ds.byte(layout::pointer_visible) == 1) [[unlikely]] {
    move_pointer(e, m.x, y);
    return;
  }
  ds.set_word(layout::sb::pointer_x, m.x);
  ds.set_word(layout::sb::pointer_y, y);
}

// Inline: it runs before every statement.
inline void track_pointer(Engine& e) {
  e.poll_point();
  place_pointer(e, mouse_state(e));
}

// The result of HIT_TEST: the code of the first rectangle of the table at `table` that holds
// (x, y), or FFFFh.
uint16_t hit_test(const Engine& e, uint16_t table, uint16_t x, uint16_t y);

}  // namespace velmo::engine
