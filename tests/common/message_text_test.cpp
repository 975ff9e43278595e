#include "common/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

TEST(Printable, EscapesWhatCouldDriveATerminal) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain text", "start.scr", "start.scr"},
      {"an escape sequence", "\x1B[2Jgone", "\\x1B[2Jgone"},
      {"a zero byte inside", std::string("a\0b", 3), "a\\0b"},
      {"line ends and tabs", "a\r\n\tb", "a\\r\\n\\tb"},
      {"delete", "a\x7F", "a\\x7F"},
      {"UTF-8 stays", "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a C1 control in UTF-8", "a\xC2\x9Bz", "a\\xC2\\x9Bz"},
      {"a lone lead byte of Shift JIS", "\x82\xA0.scr", "\\x82\\xA0.scr"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a sequence cut short at the end", "ok\xE6\x97", "ok\\xE6\\x97"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printable(c.in), c.out);
  }
}

TEST(Printable, CutsLongFieldsAndSaysHowLong) {
  EXPECT_EQ(printable(std::string(300, 'x'), 4), "xxxx... (300 bytes)");
  EXPECT_EQ(printable("abcd", 4), "abcd");
  // The default keeps a message of a 50 MB field short.
  const std::string shown = printable(std::string(50'000'000, 'y'));
  EXPECT_LT(shown.size(), 2 * message_field_max);
  EXPECT_NE(shown.find("(50000000 bytes)"), std::string::npos);
  // A character is never split by the cut.
  EXPECT_EQ(printable("a\xE6\x97\xA5z", 2), "a\xE6\x97\xA5... (5 bytes)");
}

TEST(Hex, OneNotationForValuesAndBytes) {
  EXPECT_EQ(hex(0x8A), "0x8A");
  EXPECT_EQ(hex(0), "0x0");
  EXPECT_EQ(hex(5, 2), "0x05");
  EXPECT_EQ(hex(0x102, 4), "0x0102");
  EXPECT_EQ(hex(0xFFFFFFFFu, 2), "0xFFFFFFFF");
  EXPECT_EQ(hex_bytes({0x04, 0x21}), "0x04 0x21");
  EXPECT_EQ(hex_bytes({}), "");
}

}  // namespace
}  // namespace velmo
