#pragma once
// Where the DOS/V font service gets its glyph patterns. The host supplies one (from BDF/PCF
// fonts); without one the service returns blank patterns.

#include <cstdint>
#include <span>

namespace velmo::host {

class FontSource {
 public:
  virtual ~FontSource() = default;
  // Fills `out` with the pattern of `code` (rows top to bottom, each row width/8 bytes, most
  // significant bit leftmost). Returns false when the font has no glyph for the code.
  virtual bool glyph(uint16_t code, int width, int height, std::span<uint8_t> out) = 0;
};

}  // namespace velmo::host
