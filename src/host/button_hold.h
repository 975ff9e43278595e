#pragma once
// The engine reads the mouse buttons at its poll points, so a press and its release delivered
// at the same poll (a touchpad's tap, a touch screen, a quick click) would never be seen. The
// game clock of every host sends the button changes through here: a button released in the tick it
// was pressed stays down until the next tick has been delivered, so the game sees it down at least
// once. Keys need nothing of the kind: the BIOS key buffer keeps a quick key.

#include <array>

#include "host/host.h"

namespace velmo::host {

class ButtonHold {
 public:
  // A change of `button` as the person gave it; delivered now, or, for a release in the tick
  // of its press, right after the next tick.
  void change(Machine& machine, MouseButton button, bool down);
  // The machine has just been given a tick (before the input of that tick). Inline, since most
  // ticks find no button pressed in the last one.
  void ticked(Machine& machine) {
    if (buttons_[0].pressed_this_tick || buttons_[1].pressed_this_tick) ticked_after_press(machine);
  }
  // As at the start of a run.
  void reset() { buttons_ = {}; }

 private:
  struct Button {
    bool pressed_this_tick = false;
    bool release_held = false;
  };
  void ticked_after_press(Machine& machine);

  std::array<Button, 2> buttons_{};
};

}  // namespace velmo::host
