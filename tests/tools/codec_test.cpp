// The shared pieces of the script tools: Shift-JIS conversion.
#include <gtest/gtest.h>

#include "tools/sjis/sjis.h"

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

}  // namespace
}  // namespace velmo::tools
