#include "platform/mouse_driver.h"

#include <algorithm>

namespace velmo::platform {

namespace {
// Coordinates travel in 16-bit registers as signed numbers.
int as_signed(uint16_t v) {
  return static_cast<int16_t>(v);
}
}  // namespace

void MouseDriver::install(Interrupts& interrupts) {
  interrupts.set_vector(
      0x33, interrupts.install_routine(entry, &MouseDriver::service, this, &installed_));
}

void MouseDriver::move_to(int x, int y) {
  x_ = x;
  y_ = y;
  clamp();
}

void MouseDriver::set_button(int button, bool down) {
  if (button < 0 || button > 1) return;
  const auto bit = static_cast<uint16_t>(1u << button);
  buttons_ = static_cast<uint16_t>(down ? (buttons_ | bit) : (buttons_ & ~bit));
}

void MouseDriver::clamp() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::service(void* self, Regs& r) {
  MouseDriver& m = *static_cast<MouseDriver*>(self);
  // Function 3 is asked before every statement; it comes first.
  if (r.ax == 0x0003) {
    r.bx = m.buttons_;
    r.cx = static_cast<uint16_t>(m.x_);
    r.dx = static_cast<uint16_t>(m.y_);
    return;
  }
  switch (r.ax) {
    case 0x0000:
      // The buttons are left alone: a reset does not change what the hand holds down.
      m.x_ = 320;
      m.y_ = 240;
      m.min_x_ = 0;
      m.max_x_ = 639;
      m.min_y_ = 0;
      m.max_y_ = 479;
      m.cursor_level_ = -1;
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x0001:
      // Showing never goes past "visible", however many more times it is asked.
      if (m.cursor_level_ < 0) ++m.cursor_level_;
      break;
    case 0x0002:
      --m.cursor_level_;
      break;
    case 0x0004:
      m.move_to(as_signed(r.cx), as_signed(r.dx));
      break;
    case 0x0007:
    case 0x0008: {
      const int a = as_signed(r.cx);
      const int b = as_signed(r.dx);
      const auto [low, high] = std::minmax(a, b);
      if (r.ax == 0x0007) {
        m.min_x_ = low;
        m.max_x_ = high;
      } else {
        m.min_y_ = low;
        m.max_y_ = high;
      }
      m.clamp();
      break;
    }
    default:
      break;
  }
}

}  // namespace velmo::platform
