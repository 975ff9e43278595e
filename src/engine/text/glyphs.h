#pragma once
// Characters at a page offset of the active page, from the patterns of the video BIOS's font
// service: one-byte characters as 8x16 cells, two-byte characters as 16x16 cells that the
// glyph style may widen, heighten and make bold.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// Bits of glyph_style. A scale field of 3 draws as 0: the old engine never defined it, and
// this keeps every glyph inside its 32x32 work rows.
namespace glyph_style_bit {
inline constexpr uint8_t widen_mask = 0x30;     // 1: 24 pixels wide, 2: 32
inline constexpr uint8_t heighten_mask = 0x03;  // 1: 24 rows, 2: 32
inline constexpr uint8_t bold_h = 0x80;
inline constexpr uint8_t bold_v = 0x08;
}  // namespace glyph_style_bit

// INT 10h AX=1800h into the data segment at `buffer`; width and height in pixels.
void fetch_font(Engine& e, uint16_t code, uint8_t width, uint8_t height, uint16_t buffer);

void draw_narrow_glyph(Engine& e, uint8_t code, uint16_t offset);
void draw_wide_glyph(Engine& e, uint16_t code, uint8_t style, uint16_t offset);

}  // namespace velmo::engine
