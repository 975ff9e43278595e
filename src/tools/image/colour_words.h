#pragma once
// The colour words of a picture file (bits 15-11 green, 10-6 red, 5-1 blue, 5 bits each) and
// 0xRRGGBB colours, both ways. Each 5-bit component is the nearest to the 8-bit one, and goes
// back to the nearest 8-bit value, so a colour made from a word turns into that word again.

#include <cstdint>

namespace velmo::tools::image {

inline unsigned to_5_bits(unsigned c8) {
  return (c8 * 31 + 127) / 255;
}
inline unsigned to_8_bits(unsigned c5) {
  return (c5 * 255 + 15) / 31;
}

inline uint16_t colour_word(uint32_t rgb) {
  const unsigned r = to_5_bits(rgb >> 16 & 0xFF);
  const unsigned g = to_5_bits(rgb >> 8 & 0xFF);
  const unsigned b = to_5_bits(rgb & 0xFF);
  return static_cast<uint16_t>(g << 11 | r << 6 | b << 1);
}

inline uint32_t word_rgb(uint16_t w) {
  const unsigned g = to_8_bits(w >> 11 & 0x1F);
  const unsigned r = to_8_bits(w >> 6 & 0x1F);
  const unsigned b = to_8_bits(w >> 1 & 0x1F);
  return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

}  // namespace velmo::tools::image
