#include "format/constant.h"

#include <algorithm>

namespace velmo::format {

namespace {

uint8_t operand_byte(unsigned six_bits) {
  return six_bits == 0 ? uint8_t{0x02} : static_cast<uint8_t>(six_bits << 2);
}

}  // namespace

bool ConstantBytes::operator==(std::span<const uint8_t> other) const {
  const std::span<const uint8_t> own = span();
  return std::equal(own.begin(), own.end(), other.begin(), other.end());
}

ConstantBytes encode_constant(uint16_t v) {
  if (v <= 15) return {{static_cast<uint8_t>(first_small_constant + v)}, 1};
  if (v <= 63) return {{constant_6_bits, operand_byte(v)}, 2};
  if (v <= 4095) return {{constant_12_bits, operand_byte(v >> 6), operand_byte(v & 63)}, 3};
  return encode_constant_long(v);
}

ConstantBytes encode_constant_long(uint16_t v) {
  return {
      {constant_16_bits, operand_byte(v >> 12), operand_byte((v >> 6) & 63), operand_byte(v & 63)},
      4};
}

}  // namespace velmo::format
