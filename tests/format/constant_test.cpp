// The constant forms: the shortest encoding, the decoder's reading of every form, and the bytes
// that an encoder must never write inside a block.
#include <gtest/gtest.h>

#include <vector>

#include "format/constant.h"

namespace velmo::format {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const ConstantBytes& c) {
  return {c.span().begin(), c.span().end()};
}

TEST(Constant, ShortestForms) {
  struct Case {
    uint16_t value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x30}},
      {15, {0x3F}},
      {16, {0x07, 0x40}},
      {63, {0x07, 0xFC}},
      {64, {0x08, 0x04, 0x02}},
      {4095, {0x08, 0xFC, 0xFC}},
      {4096, {0x09, 0x04, 0x02, 0x02}},
      {0xE256, {0x09, 0x38, 0x24, 0x58}},
      {0xFFFF, {0x09, 0x3C, 0xFC, 0xFC}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes_of(encode_constant(c.value)), c.bytes) << c.value;
  EXPECT_EQ(bytes_of(encode_constant_long(5)), (Bytes{0x09, 0x02, 0x02, 0x14}));
}

TEST(Constant, EveryValueComesBackFromBothForms) {
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    const auto value = static_cast<uint16_t>(v);
    for (const ConstantBytes& c : {encode_constant(value), encode_constant_long(value)}) {
      const std::optional<DecodedConstant> d = decode_constant(c.span());
      ASSERT_TRUE(d.has_value()) << v;
      ASSERT_EQ(d->value, value);
      ASSERT_EQ(d->length, c.size);
      ASSERT_EQ(constant_length(c.bytes[0]), c.size);
      // Operand bytes stay clear of the block bytes 00h and 01h.
      for (size_t i = 1; i < c.size; ++i) ASSERT_GT(c.bytes[i], 0x01) << v;
    }
  }
}

TEST(Constant, CutShortOrNoConstant) {
  const Bytes cases[] = {
      {}, {0x07}, {0x08, 0x04}, {0x09, 0x04, 0x04}, {0x06, 0x04}, {0x0A}, {0x2F}, {0x40},
  };
  for (const Bytes& b : cases) {
    EXPECT_FALSE(decode_constant(b).has_value()) << (b.empty() ? -1 : b[0]);
  }
}

TEST(Constant, DecodingIgnoresTheLowBitsAndReadsNoFurther) {
  // The low two bits carry nothing; a value whose top bits would pass 16 keeps its low 16.
  const Bytes odd = {0x07, 0x17};
  EXPECT_EQ(decode_constant(odd)->value, 5);
  const Bytes f000 = {0x09, 0xFC, 0x02, 0x02, 0x41};
  const std::optional<DecodedConstant> d = decode_constant(f000);
  EXPECT_EQ(d->value, 0xF000);
  EXPECT_EQ(d->length, 4U);
}

}  // namespace
}  // namespace velmo::format
