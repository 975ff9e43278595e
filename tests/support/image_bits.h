#pragma once
// Packed pictures built by hand: the header and a stream written as text, one character a bit,
// so that a test shows every code it feeds the decoder.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace velmo::test {

// '0' and '1' are bits; every other character is ignored. The last byte is padded with 0 bits.
inline Bytes bits(std::string_view text) {
  Bytes out;
  int n = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<uint8_t>(out.back() | 0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// A pixel group whose four pixels take entries i0 to i3 of their move-to-front tables.
inline std::string group(int i0, int i1, int i2, int i3) {
  std::string s = "0";
  for (const int i : {i0, i1, i2, i3}) s += std::string(static_cast<size_t>(i), '1') + "0";
  return s + " ";
}

inline std::string field(unsigned v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += (v >> i & 1) ? '1' : '0';
  return s;
}

// A copy of n rows from `distance` strips back, starting `offset` rows from the current row.
// Only codable values may be given.
inline std::string copy(unsigned distance, int offset, unsigned n) {
  std::string s = "1";
  if (distance == 1) {
    s += "0";
  } else if (distance == 0) {
    s += "10";
  } else {
    s += "11" + std::string(distance - 2, '1') + "0";
  }
  if (distance == 0) {
    s += field(offset == -16 ? 0 : offset == -8 ? 1 : static_cast<unsigned>(offset + 8), 3);
  } else {
    s += field(static_cast<unsigned>(offset + 8), 4);
  }
  if (n < 4) {
    s += "0" + field(n - 2, 1);
  } else if (n < 8) {
    s += "10" + field(n - 4, 2);
  } else if (n < 16) {
    s += "110" + field(n - 8, 3);
  } else if (n < 79) {
    s += "111" + field(n - 16, 6);
  } else {
    s += "111111111" + field((n - 79) >> 8, 2) + field((n - 79) & 0xFF, 8);
  }
  return s + " ";
}

// Header (big-endian words) and stream.
inline Bytes image_file(uint16_t x, uint16_t y, uint16_t width_minus_1, uint16_t height_minus_1,
                        std::string_view stream, const std::array<uint16_t, 16>& colours = {}) {
  Bytes out;
  auto word = [&](uint16_t w) {
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w));
  };
  for (const uint16_t w : {x, y, width_minus_1, height_minus_1}) word(w);
  for (const uint16_t c : colours) word(c);
  const Bytes b = bits(stream);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace velmo::test
