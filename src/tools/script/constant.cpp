#include "tools/script/constant.h"

namespace velmo::tools {

namespace {

uint8_t operand_byte(unsigned six_bits) {
  return six_bits == 0 ? uint8_t{0x02} : static_cast<uint8_t>(six_bits << 2);
}

}  // namespace

std::vector<uint8_t> encode_constant(uint16_t v) {
  if (v <= 15) return {static_cast<uint8_t>(0x30 + v)};
  if (v <= 63) return {0x07, operand_byte(v)};
  if (v <= 4095) return {0x08, operand_byte(v >> 6), operand_byte(v & 63)};
  return encode_constant_long(v);
}

std::vector<uint8_t> encode_constant_long(uint16_t v) {
  return {0x09, operand_byte(v >> 12), operand_byte((v >> 6) & 63), operand_byte(v & 63)};
}

std::optional<DecodedConstant> decode_constant(std::span<const uint8_t> b) {
  if (b.empty()) return std::nullopt;
  auto six = [&](size_t i) { return static_cast<unsigned>(b[i] >> 2); };
  switch (b[0]) {
    case 0x07:
      if (b.size() < 2) return std::nullopt;
      return DecodedConstant{static_cast<uint16_t>(six(1)), 2};
    case 0x08:
      if (b.size() < 3) return std::nullopt;
      return DecodedConstant{static_cast<uint16_t>(six(1) * 64 + six(2)), 3};
    case 0x09:
      if (b.size() < 4) return std::nullopt;
      return DecodedConstant{static_cast<uint16_t>(six(1) * 4096 + six(2) * 64 + six(3)), 4};
    default:
      if (b[0] >= 0x30 && b[0] <= 0x3F)
        return DecodedConstant{static_cast<uint16_t>(b[0] - 0x30), 1};
      return std::nullopt;
  }
}

}  // namespace velmo::tools
