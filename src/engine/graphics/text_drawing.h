#pragma once
// Opaque one-bit bitmaps and byte-aligned rectangles in the two text colours, on the active
// page: the screen page through the graphics controller, an off-screen page plane by plane.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// The four plane segments of active_page into plane_segs.
void load_plane_segs(Engine& e);

// `rows` rows of `width_bytes` bytes from the bitmap at data-segment offset `bitmap` (rows back
// to back): set bits in the foreground colour, clear bits in the background colour.
void draw_mono_bitmap(Engine& e, uint16_t bitmap, uint16_t width_bytes, uint16_t rows,
                      uint16_t offset);

// Widths and row counts up to 65,536, as a box's corners give them.
void fill_rect_bg(Engine& e, uint16_t offset, uint32_t width_bytes, uint32_t rows);
void invert_rect_bg(Engine& e, uint16_t offset, uint32_t width_bytes, uint32_t rows);

}  // namespace velmo::engine
