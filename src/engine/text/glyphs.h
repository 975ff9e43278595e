#pragma once
// Drawing characters at a page offset of the active page.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

void draw_narrow_glyph(Engine& e, uint8_t code, uint16_t offset);
void draw_wide_glyph(Engine& e, uint16_t code, uint8_t style, uint16_t offset);

}  // namespace velmo::engine
