#pragma once
// Drawing one cel descriptor of the animation data for a slot: rectangle moves between pages 0
// and 1, the composite, the erase to colour 8, and the two palette changes.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// The offsets a slot adds to cel addresses on page 0 and on page 1.
struct CelOffsets {
  uint16_t page0 = 0;
  uint16_t page1 = 0;
};

// Descriptor k of the animation data at anim_base. Kinds without a drawing (0, 7, 9 to 15) are
// skipped.
void draw_cel(Engine& e, uint8_t k, CelOffsets offsets);

}  // namespace velmo::engine
