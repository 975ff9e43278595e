#pragma once
// Postfix expressions over unsigned 16-bit words, constants, flags and the random numbers.

#include <cstdint>

#include "engine/engine.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

struct Evaluated {
  uint16_t value = 0;
  uint16_t position = 0;
};

// The operand stack holds this many words; one more is a script fault.
inline constexpr int expression_stack_size = 256;

Evaluated eval_expr(Engine& e, uint16_t position);
Evaluated read_constant(Engine& e, uint16_t position);

uint8_t read_flag(const Engine& e, uint16_t i);
void write_flag(Engine& e, uint16_t i, uint16_t v);
uint16_t next_random(Engine& e, uint16_t n);

// random_seed when the program starts. It is neither saved nor reset, so every run draws the
// same numbers for the same calls.
inline constexpr uint16_t initial_random_seed = 0x8801;

// Data-space offset of the variable named by byte v, taken as it comes.
inline uint16_t variable_offset(uint8_t v) {
  return static_cast<uint16_t>(layout::sb::vars + 2 * (v - format::variable_at));
}

}  // namespace velmo::engine
