// The shared pieces of the script tools: Shift-JIS conversion and the constant forms.
#include <gtest/gtest.h>

#include "tools/script/constant.h"
#include "tools/script/sjis.h"
#include "tools/script/system_names.h"

namespace velmo::tools {
namespace {

TEST(Sjis, CharactersBothWays) {
  struct Case {
    char32_t code;
    uint16_t sjis;
  };
  const Case cases[] = {
      {U'A', 0x41},    {U'ｱ', 0xB1},    {U'あ', 0x82A0}, {U'漢', 0x8ABF}, {U'％', 0x8193},
      {U'０', 0x824F}, {U'亜', 0x889F}, {U'腕', 0x9872}, {U'堯', 0xEA9F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_sjis(c.code), c.sjis) << std::hex << uint32_t{c.code};
    EXPECT_EQ(from_sjis(c.sjis), c.code) << std::hex << c.sjis;
  }
  // Two codes of one character: only one of them comes back.
  EXPECT_EQ(from_sjis(0xEEEF), U'ⅰ');
  EXPECT_EQ(to_sjis(U'ⅰ'), 0xFA40);
  EXPECT_FALSE(to_sjis(U'😀').has_value());
  EXPECT_FALSE(from_sjis(0x8100 | 0x20).has_value());  // a lead byte with no trail byte
}

TEST(Sjis, Utf8Decoding) {
  EXPECT_EQ(next_utf8("\xE6\xBC\xA2")->code, U'漢');
  EXPECT_FALSE(next_utf8("\xC0\x80").has_value());  // overlong
  EXPECT_FALSE(next_utf8("\xE6\xBC").has_value());  // cut short
  std::string s;
  append_utf8(s, U'漢');
  EXPECT_EQ(s, "\xE6\xBC\xA2");
  EXPECT_EQ(utf8_to_sjis("A漢"), (std::vector<uint8_t>{0x41, 0x8A, 0xBF}));
  EXPECT_EQ(sjis_to_utf8({0x82, 0xA0}), std::optional<std::string>("あ"));
}

TEST(Constant, ShortestFormsAvoidZeroBytes) {
  struct Case {
    uint16_t value;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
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
  for (const Case& c : cases) {
    EXPECT_EQ(encode_constant(c.value), c.bytes) << c.value;
    const auto d = decode_constant(c.bytes);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->value, c.value);
    EXPECT_EQ(d->length, c.bytes.size());
  }
  EXPECT_EQ(encode_constant_long(5), (std::vector<uint8_t>{0x09, 0x02, 0x02, 0x14}));
}

TEST(Constant, DecodingIgnoresLowBitsAndLostTopBits) {
  const std::vector<uint8_t> f000 = {0x09, 0xFC, 0x02, 0x02};
  EXPECT_EQ(decode_constant(f000)->value, 0xF000);
  const std::vector<uint8_t> odd = {0x07, 0x17};
  EXPECT_EQ(decode_constant(odd)->value, 5);
  const std::vector<uint8_t> cut = {0x08, 0x04};
  EXPECT_FALSE(decode_constant(cut).has_value());
  const std::vector<uint8_t> none = {0x41};
  EXPECT_FALSE(decode_constant(none).has_value());
}

TEST(SystemNames, WordsAndPlaces) {
  EXPECT_EQ(find_system_name("text_delay")->offset, 0xE266);
  EXPECT_EQ(find_system_name("text_delay")->word, 8);
  EXPECT_EQ(system_word_variable(8), 0x63);
  EXPECT_EQ(system_word_name(9)->name, "mode_flags");
  EXPECT_EQ(find_system_name("key_state")->word, -1);
  EXPECT_EQ(system_word_name(5), nullptr);
}

}  // namespace
}  // namespace velmo::tools
