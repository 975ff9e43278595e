#pragma once
// The text cursor inside the text window: the character steps the interpreter hands each
// decoded character to, and the rules by which the cursor advances and wraps.

#include <cstdint>

#include "engine/engine.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

using format::new_line_code;

// `at` is where the character's bytes start in the data segment, for the text log.
void one_byte_character(Engine& e, uint8_t code, uint16_t at);
void two_byte_character(Engine& e, uint16_t code, uint16_t at);

void advance_cursor(Engine& e);
void new_line(Engine& e);

// Fills the window with the background colour; the cursor to its top-left.
void clear_text_window(Engine& e);
// Until the confirm input has been pressed and released; at once while Ctrl is held.
void wait_key(Engine& e);
// A load's way back into wait_key, and into a character's delay (then the cursor's step).
void resume_key_wait(Engine& e, const Place& place);
void resume_character(Engine& e, const Place& place);

// Fills or inverts columns x1..x2 and rows y1..y2 (inclusive) of the active page with the
// background colour. Corners the wrong way round draw nothing.
void fill_box(Engine& e, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void invert_box(Engine& e, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

}  // namespace velmo::engine
