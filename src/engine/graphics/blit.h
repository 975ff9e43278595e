#pragma once
// Rectangle moves between display pages: an opaque copy, an exchange and a copy in which
// colour 8 is transparent. Page 0 is reached through the VGA registers, the others as plain
// memory. Nothing is clipped: offsets wrap within each plane's segment, so a rectangle that
// leaves its page lands wherever that addressing leads.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// The six arguments every blitter takes. Pages 0, 1 and 2 are themselves and every other
// number is page 3. Offsets are page_offset values of the top-left byte; width is in byte
// columns and height in rows, and a width or height of 0 moves nothing. Rows go top to bottom,
// each advancing both offsets by 80; bytes go left to right within a row.
struct BlitRect {
  uint16_t source_page = 0;
  uint16_t dest_page = 0;
  uint16_t source_offset = 0;
  uint16_t dest_offset = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The source rectangle, all four planes, onto the destination.
void blit_copy(Engine& e, const BlitRect& r);

// Exchanges the two rectangles when either page is the screen page; between two off-screen
// pages it copies, as blit_copy does, and the source stays as it was.
void blit_swap(Engine& e, const BlitRect& r);

// Every destination pixel whose source pixel has colour 8 keeps its colour; every other one
// takes the source pixel's colour.
void blit_keyed(Engine& e, const BlitRect& r);

}  // namespace velmo::engine
