#pragma once
// The tick counters advanced by INT D1h and the hooking of both interrupt handlers.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

inline constexpr platform::FarPtr tick_handler_entry{0x0020, layout::engine_code_segment};

void install_tick_routine(Engine& e);

void reset_tick_a(Engine& e);
void reset_tick_b(Engine& e);
uint32_t read_tick_a(const Engine& e);
uint32_t read_tick_b(const Engine& e);

void hook_interrupts(Engine& e);
void unhook_interrupts(Engine& e);

}  // namespace velmo::engine
