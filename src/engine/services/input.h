#pragma once
// Keyboard and mouse input: the engine's INT 09h handler that keeps the held-key bits, the
// six input queries, and the minimal mouse service used when no driver answers.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

inline constexpr platform::FarPtr kbd_handler_entry{0x0010, layout::engine_code_segment};
inline constexpr platform::FarPtr mouse_fallback_entry{0x0030, layout::engine_code_segment};

// Held-key bits of key_state.
namespace key_bit {
inline constexpr uint8_t up = 0x01;
inline constexpr uint8_t down = 0x02;
inline constexpr uint8_t left = 0x04;
inline constexpr uint8_t right = 0x08;
inline constexpr uint8_t confirm = 0x10;
inline constexpr uint8_t cancel = 0x20;
inline constexpr uint8_t ctrl = 0x40;
}  // namespace key_bit

enum class InputQuery : uint8_t { confirm = 0, cancel = 1, up = 2, down = 3, left = 4, right = 5 };

// Places kbd_handler and mouse_fallback at their addresses (no vector is changed).
void install_input_routines(Engine& e);

// INT 16h with AX and DX: the start-up and the exit set the DOS/V shift state through it.
void keyboard_bios(Engine& e, uint16_t ax, uint16_t dx = 0);

// The engine's INT 33h routine for a machine without a mouse driver.
void mouse_fallback(void* context, platform::Regs& r);

// What INT 33h function 3 returns.
struct MouseState {
  uint16_t buttons;
  uint16_t x;
  uint16_t y;
};

// The interrupts of the checks made before every statement, when the vector leads elsewhere
// than to the PC's own routine, or a key waits.
MouseState mouse_state_by_interrupt(Engine& e);
void take_keystroke_by_interrupt(Engine& e);

// Whether the vectors and the key buffer stand as the last poll that looked at them found them
// (QuietInput): nothing a poll could see has changed since.
inline bool input_quiet(const Engine& e) {
  const uint64_t now = e.pc.memory.input_changes();
  return now == e.quiet.driver || now == e.quiet.fallback;
}

// The checks below when something has changed: the vectors and the key buffer looked at, and
// the interrupts taken where they lead elsewhere or a key waits.
MouseState mouse_state_looked_up(Engine& e);
void take_keystroke_looked_up(Engine& e);

// The answers of the driver and of mouse_fallback, where the vector leads to them.
inline MouseState driver_mouse_state(const platform::MouseDriver& mouse) {
  return {mouse.buttons(), static_cast<uint16_t>(mouse.x()), static_cast<uint16_t>(mouse.y())};
}
inline MouseState fallback_mouse_state(const Engine& e) {
  return {0, e.ds.word(layout::fallback_x), e.ds.word(layout::fallback_y)};
}

// INT 33h function 3 when input_quiet holds, into `m`; false when it does not.
inline bool quiet_mouse_state(const Engine& e, MouseState& m) {
  const uint64_t now = e.pc.memory.input_changes();
  if (now == e.quiet.driver) [[likely]] {
    m = driver_mouse_state(e.pc.mouse);
    return true;
  }
  if (now == e.quiet.fallback) {
    m = fallback_mouse_state(e);
    return true;
  }
  return false;
}

// INT 33h function 3. The answer of the driver or of mouse_fallback is taken without a call
// while the vector still leads to it.
inline MouseState mouse_state(Engine& e) {
  MouseState m{};
  if (quiet_mouse_state(e, m)) [[likely]]
    return m;
  return mouse_state_looked_up(e);
}

// INT 16h function 11h, then function 10h when it finds a keystroke: every input query takes
// one keystroke out of the BIOS buffer.
inline void take_keystroke(Engine& e) {
  if (!input_quiet(e)) [[unlikely]]
    take_keystroke_looked_up(e);
}

// The confirm and cancel queries, which the hot-key check makes before every statement: a
// poll point, a keystroke taken, the held key or the mouse button.
template <uint8_t key, uint16_t button>
inline uint8_t poll_held(Engine& e) {
  e.poll_point();
  take_keystroke(e);
  const uint8_t keys = e.ds.byte(layout::key_state);
  return static_cast<uint8_t>((keys & key) | (mouse_state(e).buttons & button));
}
inline uint8_t poll_confirm(Engine& e) {
  return poll_held<key_bit::confirm, 0x01>(e);
}
inline uint8_t poll_cancel(Engine& e) {
  return poll_held<key_bit::cancel, 0x02>(e);
}

uint8_t poll_input(Engine& e, uint8_t query);
inline uint8_t poll_input(Engine& e, InputQuery q) {
  return poll_input(e, static_cast<uint8_t>(q));
}

}  // namespace velmo::engine
