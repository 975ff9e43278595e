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

uint8_t poll_input(Engine& e, uint8_t query);
inline uint8_t poll_input(Engine& e, InputQuery q) {
  return poll_input(e, static_cast<uint8_t>(q));
}

}  // namespace velmo::engine
