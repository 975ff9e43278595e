#pragma once
// What the game shows and does, as a player's own features need it (the text log, skip, auto):
// the app tells it from the engine's observers, so the hosts stay free of the engine.

#include <cstdint>

namespace velmo::host::player {

// One character the game drew: a one-byte code, or a two-byte Shift-JIS code when `wide`.
struct Glyph {
  uint16_t code = 0;
  bool wide = false;
  bool operator==(const Glyph&) const = default;
};

class GameEvents {
 public:
  virtual ~GameEvents() = default;
  // Drawn with the text cursor at byte column `column`, pixel row `row`.
  virtual void text_character(Glyph glyph, int column, int row) = 0;
  // The cursor moved to the next line; `to_top` when it went back to the window's top.
  virtual void text_line_break(bool to_top) = 0;
  virtual void text_window_cleared() = 0;
  virtual void menu_started() = 0;
  virtual void menu_ended() = 0;
};

}  // namespace velmo::host::player
