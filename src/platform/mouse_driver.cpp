#include "platform/mouse_driver.h"

#include <algorithm>

namespace velmo::platform {

namespace {
// Coordinates travel in 16-bit registers as signed numbers.
int as_signed(uint16_t v) {
  return static_cast<int16_t>(v);
}
}  // namespace

void MouseDriver::install(Interrupts& interrupts, Memory& changes) {
  changes_ = &changes;
  interrupts.set_vector(
      0x33, interrupts.install_routine(entry, &MouseDriver::service, this, &installed_));
}

void MouseDriver::write_state(StateWriter& out) const {
  const State& s = state_;
  for (int v : {s.x, s.y, s.min_x, s.max_x, s.min_y, s.max_y, s.cursor_level}) out.put(v);
  out.put(s.buttons);
}

void MouseDriver::read_state(StateReader& in) {
  State& s = state_;
  for (int* v : {&s.x, &s.y, &s.min_x, &s.max_x, &s.min_y, &s.max_y, &s.cursor_level}) in.get(*v);
  in.get(s.buttons);
}

void MouseDriver::move_to(int x, int y) {
  note_change();
  state_.x = x;
  state_.y = y;
  clamp();
}

void MouseDriver::set_button(int button, bool down) {
  note_change();
  if (button < 0 || button > 1) return;
  const auto bit = static_cast<uint16_t>(1u << button);
  state_.buttons = static_cast<uint16_t>(down ? (state_.buttons | bit) : (state_.buttons & ~bit));
}

void MouseDriver::clamp() {
  state_.x = std::clamp(state_.x, state_.min_x, state_.max_x);
  state_.y = std::clamp(state_.y, state_.min_y, state_.max_y);
}

void MouseDriver::service(void* self, Regs& r) {
  MouseDriver& m = *static_cast<MouseDriver*>(self);
  // Function 3 is asked before every statement; it comes first.
  if (r.ax == 0x0003) {
    r.bx = m.state_.buttons;
    r.cx = static_cast<uint16_t>(m.state_.x);
    r.dx = static_cast<uint16_t>(m.state_.y);
    return;
  }
  // Every other function may change what function 3 answers.
  m.note_change();
  switch (r.ax) {
    case 0x0000:
      // The buttons are left alone: a reset does not change what the hand holds down.
      m.state_.x = 320;
      m.state_.y = 240;
      m.state_.min_x = 0;
      m.state_.max_x = 639;
      m.state_.min_y = 0;
      m.state_.max_y = 479;
      m.state_.cursor_level = -1;
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x0001:
      // Showing never goes past "visible", however many more times it is asked.
      if (m.state_.cursor_level < 0) ++m.state_.cursor_level;
      break;
    case 0x0002:
      --m.state_.cursor_level;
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
        m.state_.min_x = low;
        m.state_.max_x = high;
      } else {
        m.state_.min_y = low;
        m.state_.max_y = high;
      }
      m.clamp();
      break;
    }
    default:
      break;
  }
}

}  // namespace velmo::platform
