#include "host/key_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmo::host {
namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

struct KeyCase {
  std::string name;
  std::vector<uint8_t> make;
  std::vector<uint8_t> release;
};

TEST(KeyBytes, NamedKeysSendTheirMakeAndBreakCodes) {
  const KeyCase cases[] = {
      {"up", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"down", {0xE0, 0x50}, {0xE0, 0xD0}},
      {"left", {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"right", {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"enter", {0x1C}, {0x9C}},
      {"space", {0x39}, {0xB9}},
      {"esc", {0x01}, {0x81}},
      {"insert", {0xE0, 0x52}, {0xE0, 0xD2}},
      {"ctrl", {0x1D}, {0x9D}},
      {"kp8", {0x48}, {0xC8}},
      {"kp2", {0x50}, {0xD0}},
      {"kp4", {0x4B}, {0xCB}},
      {"kp6", {0x4D}, {0xCD}},
      {"kp0", {0x52}, {0xD2}},
      {"kpenter", {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"pageup", {0xE0, 0x49}, {0xE0, 0xC9}},
      {"pagedown", {0xE0, 0x51}, {0xE0, 0xD1}},
      {"ESC", {0x01}, {0x81}},
      // Raw bytes go out as written, release or not.
      {"scan:E0,2a,e0,37", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0x2A, 0xE0, 0x37}},
      {"scan:9c", {0x9C}, {0x9C}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_bytes(c.name, true), c.make);
    EXPECT_EQ(key_bytes(c.name, false), c.release);
    // A recording writes the name back; raw bytes have none unless a key sends them.
    if (!c.name.starts_with("scan:")) {
      EXPECT_EQ(key_name(c.make), lowered(c.name));
    }
  }
}

TEST(KeyBytes, LettersAndDigitsGoByKeyboardPosition) {
  const std::pair<char, uint8_t> keys[] = {
      {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
      {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F},
      {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25},
      {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
      {'n', 0x31}, {'m', 0x32}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05},
      {'5', 0x06}, {'6', 0x07}, {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B},
  };
  for (auto [name, code] : keys) {
    SCOPED_TRACE(name);
    EXPECT_EQ(key_bytes(std::string(1, name), true), std::vector<uint8_t>{code});
    EXPECT_EQ(key_bytes(std::string(1, name), false),
              std::vector<uint8_t>{static_cast<uint8_t>(code | 0x80)});
    EXPECT_EQ(key_name(std::vector<uint8_t>{code}), std::string(1, name));
    if (name >= 'a') {
      std::string upper(1, static_cast<char>(name - 'a' + 'A'));
      EXPECT_EQ(key_bytes(upper, true), std::vector<uint8_t>{code});
    }
  }
}

TEST(KeyBytes, NonKeysGiveNothing) {
  for (const char* name : {"", "f1", "ab", "kp5", "scan:", "scan:E", "scan:E0,", "scan:E0,123",
                           "scan:G0", "scan:E0 48", "-"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(key_bytes(name, true).has_value());
  }
  // Bytes no named key sends: a lone prefix, a break code, a key outside the table.
  for (const std::vector<uint8_t>& make :
       {std::vector<uint8_t>{}, {0xE0}, {0x81}, {0x3B}, {0xE0, 0x1D}, {0x1C, 0x1C}}) {
    EXPECT_FALSE(key_name(make).has_value());
  }
}

}  // namespace
}  // namespace velmo::host
