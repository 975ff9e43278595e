#pragma once
// Packed pictures on a page: the decoder that writes a page's four planes, and LOAD_IMAGE.

#include <array>
#include <cstdint>
#include <span>

#include "engine/engine.h"

namespace velmo::engine {

// Byte column, top row, width in byte columns and height in rows, as the header gives them.
struct ImageRect {
  uint16_t column = 0;
  uint16_t row = 0;
  uint16_t columns = 0;
  uint16_t rows = 0;
};

// Decodes `file` (header and stream) onto the page whose plane segments are `planes`, at byte
// offset 80 x y + x div 8 of each plane (origin_offset is not added). The screen page, known by
// its plane-0 segment, is written through the VGA registers. What falls outside the page's 80
// byte columns and 400 rows is not drawn; a picture of more than 400 rows is not drawn at all.
// Returns the header's rectangle (header bytes missing from a short file read as 0).
ImageRect decode_packed_image(Engine& e, std::span<const uint8_t> file,
                              const std::array<uint16_t, 4>& planes);

}  // namespace velmo::engine
