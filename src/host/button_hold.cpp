#include "host/button_hold.h"

#include <cstddef>

namespace velmo::host {

void ButtonHold::change(Machine& machine, MouseButton button, bool down) {
  Button& b = buttons_.at(static_cast<size_t>(button));
  if (down) {
    // Pressed again before its held release went out: it stays down, and a release in this
    // tick is held once more.
    b.release_held = false;
    b.pressed_this_tick = true;
  } else if (b.pressed_this_tick) {
    b.release_held = true;
    return;
  }
  machine.mouse_button(button, down);
}

// A release is held only in the tick of its press, so a tick after none has nothing to do.
void ButtonHold::ticked_after_press(Machine& machine) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    Button& b = buttons_.at(i);
    b.pressed_this_tick = false;
    if (!b.release_held) continue;
    b.release_held = false;
    machine.mouse_button(static_cast<MouseButton>(i), false);
  }
}

}  // namespace velmo::host
