#pragma once
// The DOS console of a text mode: 80 x 25 character cells that DOS writes into at its cursor,
// drawn with the 8 x 16 patterns of the machine's font service. The players keep one and show
// it while a text mode is set (display_picture.h); the headless host keeps none, so its screen
// dumps stay the VGA's picture.

#include <array>
#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace velmo::host {

// Modes 00h to 03h and 07h are the text modes; each shows the console as 80 x 25.
bool is_text_mode(uint8_t mode);

class TextConsole {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  static constexpr int cell_width = 8;
  static constexpr int cell_height = 16;
  // The 400 lines of the text stand in the middle of the frame's 480, as the game area does.
  static constexpr int top = (Frame::height - rows * cell_height) / 2;
  // Attribute 07h, the console's own: light grey on black.
  static constexpr uint32_t ink = 0xAAAAAA;

  // As DOS's console output takes them: CR goes to the start of the line, LF one line down, BS
  // one column back (within the line), TAB on to the next column that is a multiple of eight,
  // BEL changes nothing. Every other byte fills the cell at the cursor, which moves on, to the
  // next line after the last column. A line down from the last row scrolls the screen up.
  void write(std::string_view bytes);

  uint8_t cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  // Grows at every write, so that a player redraws only when the text may have changed.
  uint64_t changes() const { return changes_; }

  // The cells into `frame`: a cell's byte through the font service's one-byte pattern (JIS X
  // 0201: 20h-7Eh, and the half-width katakana A1h-DFh); a two-byte Shift-JIS code whose bytes
  // stand side by side in one line through its 16 x 16 pattern over both cells, as DOS/V's text
  // screen shows it. A byte that the font has no pattern for shows as an empty cell. The
  // cursor is an underline in the last two rows of its cell, not blinking.
  void render(Machine& machine, Frame& frame) const;

 private:
  static size_t index(int row, int column) {
    return static_cast<size_t>(row) * columns + static_cast<size_t>(column);
  }
  void put(uint8_t byte);
  void line_feed();

  std::array<uint8_t, static_cast<size_t>(columns)* rows> cells_ = blank_cells();
  int row_ = 0;
  int column_ = 0;
  uint64_t changes_ = 0;

  static constexpr std::array<uint8_t, static_cast<size_t>(columns) * rows> blank_cells() {
    std::array<uint8_t, static_cast<size_t>(columns) * rows> cells{};
    cells.fill(' ');
    return cells;
  }
};

}  // namespace velmo::host
