#pragma once
// Building compiled-script bytes by hand, for the tests that are about exact bytes.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmo::test {

using Bytes = std::vector<uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A constant in its shortest form. Bit 1 of every operand byte is set, so that no operand byte
// is 0x00 or 0x01 and the constant may stand inside a block.
inline Bytes num(uint16_t v) {
  auto six = [](unsigned g) { return static_cast<uint8_t>(((g & 63) << 2) | 2); };
  if (v < 16) return {static_cast<uint8_t>(0x30 + v)};
  if (v < 64) return {0x07, six(v)};
  if (v < 4096) return {0x08, six(v >> 6), six(v)};
  return {0x09, six(v >> 12), six(v >> 6), six(v)};
}

}  // namespace velmo::test
