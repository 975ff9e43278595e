#pragma once
// The three-rectangle composite of the animations: a sprite laid over a background, colour 8
// of the sprite transparent, written to a third place. The sources are not changed (unless the
// destination overlaps them).

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// Each page is 0 (the screen page, through the VGA registers) or 1 (page 1). Offsets are
// page_offset values of the top-left bytes; width in byte columns, height in rows.
struct CompositeRect {
  uint16_t sprite_offset = 0;
  uint16_t background_offset = 0;
  uint16_t dest_offset = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t sprite_page = 0;
  uint8_t background_page = 0;
  uint8_t dest_page = 0;
};

void blit_composite(Engine& e, const CompositeRect& r);

}  // namespace velmo::engine
