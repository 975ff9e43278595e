#pragma once
// How the text cursor moves through the text window: after each character it advances by
// char_advance and breaks the line when a next character would end past text_right; a new line
// goes back to the top when a next line would end past text_bottom. Tools that predict where a
// text lands (a translation's check) follow the same rules as the engine; all 16-bit unsigned.

#include <cstdint>

namespace velmo::format {

struct TextWindow {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t right = 79;
  uint16_t bottom = 399;
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t char_advance = 2;
  uint16_t line_height = 16;
};

// What a move of the cursor did.
struct TextBreak {
  bool line = false;    // the cursor went to a new line
  bool to_top = false;  // and from there back to the window's top
};

constexpr uint16_t u16(int v) {
  return static_cast<uint16_t>(v);
}

constexpr TextBreak new_line(TextWindow& w) {
  w.x = w.left;
  w.y = u16(w.y + w.line_height);
  const bool to_top = u16(w.y + w.line_height - 2) >= w.bottom;
  if (to_top) w.y = w.top;
  return {true, to_top};
}

// The move after a drawn character.
constexpr TextBreak advance_cursor(TextWindow& w) {
  w.x = u16(w.x + w.char_advance);
  if (u16(w.x + w.char_advance - 2) >= w.right) return new_line(w);
  return {};
}

}  // namespace velmo::format
