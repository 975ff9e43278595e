#include "host/player/scancodes.h"

#include <array>
#include <cstddef>

namespace velmo::host::player {
namespace {

constexpr uint8_t break_bit = 0x80;

struct Code {
  uint8_t make = 0;  // 0: no PC key
  bool prefixed = false;
};

constexpr Code plain(uint8_t make) {
  return {make, false};
}
constexpr Code e0(uint8_t make) {
  return {make, true};
}

// Indexed by the USB usage code, which is SDL's scancode.
constexpr std::array<Code, 232> table = [] {
  std::array<Code, 232> t{};
  // A to Z (usages 4 to 29), by their place on the keyboard.
  constexpr std::array<uint8_t, 26> letters{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (size_t i = 0; i < letters.size(); ++i) t[4 + i] = plain(letters[i]);
  // 1 to 9, then 0 (usages 30 to 39): make codes 02h to 0Bh.
  for (uint8_t i = 0; i < 10; ++i) t[30 + i] = plain(static_cast<uint8_t>(0x02 + i));
  t[40] = plain(0x1C);  // Enter
  t[41] = plain(0x01);  // Esc
  t[42] = plain(0x0E);  // Backspace
  t[43] = plain(0x0F);  // Tab
  t[44] = plain(0x39);  // Space
  t[45] = plain(0x0C);  // - =
  t[46] = plain(0x0D);  // = ^
  t[47] = plain(0x1A);  // [ @
  t[48] = plain(0x1B);  // ] [
  t[49] = plain(0x2B);  // backslash ]
  t[50] = plain(0x2B);  // the key left of Enter on ISO boards
  t[51] = plain(0x27);  // ; +
  t[52] = plain(0x28);  // ' :
  t[53] = plain(0x29);  // ` (half/full width on Japanese boards)
  t[54] = plain(0x33);  // ,
  t[55] = plain(0x34);  // .
  t[56] = plain(0x35);  // /
  t[57] = plain(0x3A);  // Caps Lock
  for (uint8_t i = 0; i < 10; ++i) t[58 + i] = plain(static_cast<uint8_t>(0x3B + i));  // F1-F10
  t[68] = plain(0x57);                                                                 // F11
  t[69] = plain(0x58);                                                                 // F12
  t[70] = e0(0x37);     // Print Screen, as it sends with a modifier held
  t[71] = plain(0x46);  // Scroll Lock
  t[73] = e0(0x52);     // Insert
  t[74] = e0(0x47);     // Home
  t[75] = e0(0x49);     // Page Up
  t[76] = e0(0x53);     // Delete
  t[77] = e0(0x4F);     // End
  t[78] = e0(0x51);     // Page Down
  t[79] = e0(0x4D);     // Right
  t[80] = e0(0x4B);     // Left
  t[81] = e0(0x50);     // Down
  t[82] = e0(0x48);     // Up
  t[83] = plain(0x45);  // Num Lock
  t[84] = e0(0x35);     // keypad /
  t[85] = plain(0x37);  // keypad *
  t[86] = plain(0x4A);  // keypad -
  t[87] = plain(0x4E);  // keypad +
  t[88] = e0(0x1C);     // keypad Enter
  // Keypad 1 to 9, then 0 and the point (usages 89 to 99).
  constexpr std::array<uint8_t, 11> keypad{0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                           0x47, 0x48, 0x49, 0x52, 0x53};
  for (size_t i = 0; i < keypad.size(); ++i) t[89 + i] = plain(keypad[i]);
  t[100] = plain(0x56);  // the extra key beside the left Shift on ISO boards
  t[101] = e0(0x5D);     // Menu
  // The Japanese board's own keys.
  t[135] = plain(0x73);  // backslash and underscore (ro)
  t[136] = plain(0x70);  // katakana / hiragana
  t[137] = plain(0x7D);  // yen
  t[138] = plain(0x79);  // conversion
  t[139] = plain(0x7B);  // no conversion
  t[224] = plain(0x1D);  // left Ctrl
  t[225] = plain(0x2A);  // left Shift
  t[226] = plain(0x38);  // left Alt
  t[227] = e0(0x5B);     // left Windows
  t[228] = e0(0x1D);     // right Ctrl
  t[229] = plain(0x36);  // right Shift
  t[230] = e0(0x38);     // right Alt
  t[231] = e0(0x5C);     // right Windows
  return t;
}();

}  // namespace

std::vector<uint8_t> set1_bytes(int sdl_scancode, bool down) {
  if (sdl_scancode < 0 || static_cast<size_t>(sdl_scancode) >= table.size()) return {};
  const Code code = table[static_cast<size_t>(sdl_scancode)];
  if (code.make == 0) return {};
  const auto last = static_cast<uint8_t>(down ? code.make : code.make | break_bit);
  if (code.prefixed) return {0xE0, last};
  return {last};
}

}  // namespace velmo::host::player
