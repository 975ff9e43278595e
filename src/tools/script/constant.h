#pragma once
// The four constant forms of the compiled script format: six bits of the value in bits 7 to 2
// of each operand byte.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmo::tools {

// The shortest form of v; operand bytes whose six bits are 0 are written 02h, so that no
// operand byte is 00h or 01h.
std::vector<uint8_t> encode_constant(uint16_t v);
// Always the four-byte form (labels, whose values are known only at the end).
std::vector<uint8_t> encode_constant_long(uint16_t v);

struct DecodedConstant {
  uint16_t value;
  size_t length;
};
// Reads a constant at the start of `bytes`; nullopt when it holds none (or is cut short).
std::optional<DecodedConstant> decode_constant(std::span<const uint8_t> bytes);

}  // namespace velmo::tools
