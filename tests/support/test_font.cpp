/*
 * Serves glyph bitmaps computed from the character code, so tests can predict them without a real
 * font. A lookup logs the request, then goes by the missing list, the given patterns and the
 * generator, in that order.
 */
#include "support/test_font.h"

#include <algorithm>

namespace velmo::test {

Bytes TestFont::made_pattern(uint16_t code, int width, int height) {
  Bytes out(static_cast<size_t>(width / 8 * height));
  uint32_t x = code * 2654435761u + static_cast<uint32_t>(width);
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 8);
    if (b == 0x00 || b == 0xFF) b = 0x5A;
  }
  return out;
}

Bytes TestFont::pattern(uint16_t code, int width, int height) const {
  if (std::find(missing.begin(), missing.end(), code) != missing.end()) {
    return Bytes(static_cast<size_t>(width / 8 * height), 0);
  }
  const auto found = patterns.find(code);
  Bytes p = found != patterns.end() ? found->second : made_pattern(code, width, height);
  // A given pattern of another size is cut or padded with zeros: at 16x16 it becomes 16 / 8 * 16 =
  // 32 bytes.
  p.resize(static_cast<size_t>(width / 8 * height), 0);
  return p;
}

bool TestFont::glyph(uint16_t code, int width, int height, std::span<uint8_t> out) {
  // Logged before the missing check, so refused codes show up too; for them out stays untouched.
  requests.push_back({code, width, height});
  if (std::find(missing.begin(), missing.end(), code) != missing.end()) return false;
  const Bytes p = pattern(code, width, height);
  std::copy_n(p.begin(), std::min(p.size(), out.size()), out.begin());
  return true;
}

}  // namespace velmo::test
