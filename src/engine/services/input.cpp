#include "engine/services/input.h"

namespace velmo::engine {

using platform::Regs;

namespace {

// The key bit of each set-1 scan code the engine watches; keypad keys share these codes.
constexpr uint8_t key_bit_of(uint8_t scan) {
  switch (scan) {
    case 0x48:
      return key_bit::up;
    case 0x50:
      return key_bit::down;
    case 0x4B:
      return key_bit::left;
    case 0x4D:
      return key_bit::right;
    case 0x1C:
    case 0x39:
      return key_bit::confirm;
    case 0x01:
    case 0x52:
      return key_bit::cancel;
    case 0x1D:
      return key_bit::ctrl;
    default:
      return 0;
  }
}

void kbd_handler(void* context, Regs& r) {
  Engine& e = *static_cast<Engine*>(context);
  const uint8_t byte = e.pc.in8(0x60);
  // An E0h prefix changes nothing: the byte after it counts as the key without prefix.
  if (byte != 0xE0) {
    const uint8_t bit = key_bit_of(byte & 0x7F);
    if (bit != 0) {
      uint8_t state = e.ds.byte(layout::key_state);
      state =
          (byte & 0x80) ? static_cast<uint8_t>(state & ~bit) : static_cast<uint8_t>(state | bit);
      e.ds.set_byte(layout::key_state, state);
    }
  }
  // Always on to the previous handler, which acknowledges the key and fills the key buffer.
  e.pc.interrupts.call(
      {e.ds.word(layout::saved_int09), e.ds.word(static_cast<uint16_t>(layout::saved_int09 + 2))},
      r);
}

}  // namespace

void mouse_fallback(void* context, Regs& r) {
  Engine& e = *static_cast<Engine*>(context);
  if (r.ax == 3) {
    r.bx = 0;
    r.cx = e.ds.word(layout::fallback_x);
    r.dx = e.ds.word(layout::fallback_y);
  } else if (r.ax == 4) {
    e.ds.set_word(layout::fallback_x, r.cx);
    e.ds.set_word(layout::fallback_y, r.dx);
  }
}

MouseState mouse_state_by_interrupt(Engine& e) {
  Regs r;
  r.ax = 3;
  e.pc.int86(0x33, r);
  return {r.bx, r.cx, r.dx};
}

MouseState mouse_state_looked_up(Engine& e) {
  platform::Pc& pc = e.pc;
  if (pc.mouse.answers(pc.interrupts)) return driver_mouse_state(pc.mouse);
  if (pc.interrupts.leads_to(0x33, &mouse_fallback, &e)) return fallback_mouse_state(e);
  return mouse_state_by_interrupt(e);
}

void take_keystroke_looked_up(Engine& e) {
  platform::Pc& pc = e.pc;
  if (!pc.bios_keyboard.check_finds_no_key(pc.interrupts)) {
    take_keystroke_by_interrupt(e);
    return;
  }
  // Nothing to take, by the BIOS's own routine: the polls may skip these checks until
  // something changes, if the mouse too is answered without an interrupt.
  const uint64_t now = pc.memory.input_changes();
  if (pc.mouse.answers(pc.interrupts)) {
    e.quiet = {now, ~uint64_t{0}};
  } else if (pc.interrupts.leads_to(0x33, &mouse_fallback, &e)) {
    e.quiet = {~uint64_t{0}, now};
  }
}

void take_keystroke_by_interrupt(Engine& e) {
  Regs check;
  check.ax = 0x1100;
  e.pc.int86(0x16, check);
  if (!check.zero) {
    Regs read;
    read.ax = 0x1000;
    e.pc.int86(0x16, read);
  }
}

void keyboard_bios(Engine& e, uint16_t ax, uint16_t dx) {
  platform::Regs r;
  r.ax = ax;
  r.dx = dx;
  e.pc.int86(0x16, r);
}

void install_input_routines(Engine& e) {
  e.pc.interrupts.install_routine(kbd_handler_entry, kbd_handler, &e);
  e.pc.interrupts.install_routine(mouse_fallback_entry, mouse_fallback, &e);
}

uint8_t poll_input(Engine& e, uint8_t query) {
  // Scripts pass any number; those outside the six queries poll and answer 0.
  const auto q = static_cast<InputQuery>(query);
  if (q == InputQuery::confirm) return poll_confirm(e);
  if (q == InputQuery::cancel) return poll_cancel(e);
  e.poll_point();
  take_keystroke(e);
  const uint8_t keys = e.ds.byte(layout::key_state);
  switch (q) {
    case InputQuery::up:
      return keys & key_bit::up;
    case InputQuery::down:
      return keys & key_bit::down;
    case InputQuery::left:
      return keys & key_bit::left;
    case InputQuery::right:
      return keys & key_bit::right;
    default:
      return 0;
  }
}

}  // namespace velmo::engine
