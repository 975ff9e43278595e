#pragma once
// What the player draws over the game's picture, on the host's copy of it (the game's video
// memory is never touched): the text log, the list of the player's keys, and the small mark of
// auto-advance and skip. Text is drawn in the game's own glyphs (Machine::font_pattern).

#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/player/text_log_pages.h"

namespace velmo::host::player {

// Rows the text log shows, below its heading.
inline constexpr int log_visible_rows = 23;
// The dots a row of the text log may fill: as wide as the game's own lines.
inline constexpr int log_row_width = Frame::width - 2 * 16;

// One-byte characters of `text` as glyphs.
GlyphLine narrow_glyphs(std::string_view text);

// Glyphs from (x, y) on, a one-byte glyph 8 dots wide and a two-byte one 16; 16 rows high.
void draw_glyphs(Machine& machine, Frame& frame, int x, int y, const GlyphLine& glyphs,
                 uint32_t colour);

// The text log's rows from `top` over a darkened picture, with a heading and a scroll mark.
void draw_text_log(Machine& machine, Frame& frame, const std::vector<LogRow>& rows, int top);

// The player's keys, one a row.
void draw_controls(Machine& machine, Frame& frame);

// A short mark in the top right corner ("AUTO", "SKIP").
void draw_corner_mark(Machine& machine, Frame& frame, std::string_view text);

}  // namespace velmo::host::player
