#include "engine/text/pointer.h"

namespace velmo::engine {

void track_pointer(Engine& e) {
  e.poll_point();
  platform::Regs r;
  r.ax = 3;
  e.pc.int86(0x33, r);
  const uint16_t y = static_cast<uint16_t>(r.dx - 40);
  // The pointer is never drawn yet (nothing shows it), so the position is only stored.
  e.ds.set_word(layout::sb::pointer_x, r.cx);
  e.ds.set_word(layout::sb::pointer_y, y);
}

}  // namespace velmo::engine
