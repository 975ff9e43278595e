#pragma once
// The tick counters advanced by INT D1h and the hooking of both interrupt handlers.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

inline constexpr platform::FarPtr tick_handler_entry{0x0020, layout::engine_code_segment};

void install_tick_routine(Engine& e);

// Inline: the animation service resets tick_b on every tick of a wait.
inline void reset_tick_a(Engine& e) {
  e.ds.set_word(layout::tick_a, 0);
  e.ds.set_word(layout::tick_a + 2, 0);
}
inline void reset_tick_b(Engine& e) {
  e.ds.set_word(layout::tick_b, 0);
  e.ds.set_word(layout::tick_b + 2, 0);
}
uint32_t read_tick_a(const Engine& e);
uint32_t read_tick_b(const Engine& e);

void hook_interrupts(Engine& e);
void unhook_interrupts(Engine& e);

}  // namespace velmo::engine
