#pragma once
// The constant forms of expressions. 30h to 3Fh are the values 0 to 15 in one byte; 07h, 08h and
// 09h are followed by one, two or three operand bytes, each holding six bits of the value in its
// bits 7 to 2, most significant first. The two low bits stay free, so that an encoder can keep
// every operand byte away from 00h and 01h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmo::format {

inline constexpr uint8_t constant_6_bits = 0x07;
inline constexpr uint8_t constant_12_bits = 0x08;
inline constexpr uint8_t constant_16_bits = 0x09;
inline constexpr uint8_t first_small_constant = 0x30;
inline constexpr uint8_t last_small_constant = 0x3F;

inline constexpr bool is_small_constant(uint8_t b) {
  return b >= first_small_constant && b <= last_small_constant;
}
inline constexpr bool is_constant_start(uint8_t b) {
  return is_small_constant(b) || (b >= constant_6_bits && b <= constant_16_bits);
}

// The length of the constant that begins with b, or 0 when b begins none.
inline constexpr size_t constant_length(uint8_t b) {
  if (is_small_constant(b)) return 1;
  if (b >= constant_6_bits && b <= constant_16_bits) return size_t{b} - constant_6_bits + 2;
  return 0;
}

struct DecodedConstant {
  uint16_t value = 0;
  size_t length = 0;
};

// The value of a constant of `length` bytes (constant_length of its first byte, not 0) that
// begin at `b`. Six bits that would land above bit 15 are lost.
inline constexpr uint16_t constant_value(const uint8_t* b, size_t length) {
  switch (length) {
    case 1:
      return static_cast<uint16_t>(b[0] - first_small_constant);
    case 2:
      return static_cast<uint16_t>(b[1] >> 2);
    case 3:
      return static_cast<uint16_t>((b[1] >> 2) << 6 | b[2] >> 2);
    default:
      return static_cast<uint16_t>((b[1] >> 2) << 12 | (b[2] >> 2) << 6 | b[3] >> 2);
  }
}

// Reads the constant at the start of `bytes`; nullopt when none begins there or it is cut short.
inline constexpr std::optional<DecodedConstant> decode_constant(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const size_t length = constant_length(bytes[0]);
  if (length == 0 || bytes.size() < length) return std::nullopt;
  return DecodedConstant{constant_value(bytes.data(), length), length};
}

struct ConstantBytes {
  std::array<uint8_t, 4> bytes{};
  size_t size = 0;

  std::span<const uint8_t> span() const { return {bytes.data(), size}; }
  bool operator==(std::span<const uint8_t> other) const;
};

// The shortest form of v. Operand bytes whose six bits are 0 are written 02h, so that no operand
// byte is 00h or 01h.
ConstantBytes encode_constant(uint16_t v);
// Always the 16-bit form (for values known only later, such as labels).
ConstantBytes encode_constant_long(uint16_t v);

}  // namespace velmo::format
