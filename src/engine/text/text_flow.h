#pragma once
// The text cursor inside the text window: the character steps the interpreter hands each
// decoded character to, and the rules by which the cursor advances and wraps.

#include <cstdint>

#include "engine/engine.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

using format::new_line_code;

void one_byte_character(Engine& e, uint8_t code);
void two_byte_character(Engine& e, uint16_t code);

void advance_cursor(Engine& e);
void new_line(Engine& e);

}  // namespace velmo::engine
