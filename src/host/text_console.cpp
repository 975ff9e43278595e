#include "host/text_console.h"

#include <algorithm>
#include <span>

namespace velmo::host {

namespace {

constexpr uint8_t cr = 0x0D;
constexpr uint8_t lf = 0x0A;
constexpr uint8_t bs = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t bel = 0x07;
constexpr int tab_stop = 8;
// The VGA's text cursor: the last two scan lines of the cell.
constexpr int cursor_first_line = TextConsole::cell_height - 2;

bool shift_jis_lead(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool shift_jis_trail(uint8_t b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

size_t pixel_index(int x, int y) {
  return static_cast<size_t>(y) * Frame::width + static_cast<size_t>(x);
}

// One pattern of `width` x 16 at the cell's place; each row is width/8 bytes, leftmost bit high.
void draw_pattern(Frame& frame, int x, int y, int width, std::span<const uint8_t> pattern) {
  const int row_bytes = width / 8;
  for (int line = 0; line < TextConsole::cell_height; ++line) {
    uint32_t* out = &frame.pixels[pixel_index(x, y + line)];
    for (int dot = 0; dot < width; ++dot) {
      const uint8_t bits = pattern[static_cast<size_t>(line) * static_cast<size_t>(row_bytes) +
                                   static_cast<size_t>(dot / 8)];
      if ((bits & (0x80 >> (dot % 8))) != 0) out[dot] = TextConsole::ink;
    }
  }
}

}  // namespace

bool is_text_mode(uint8_t mode) {
  return mode <= 0x03 || mode == 0x07;
}

void TextConsole::write(std::string_view bytes) {
  for (const char c : bytes) put(static_cast<uint8_t>(c));
  ++changes_;
}

void TextConsole::put(uint8_t byte) {
  switch (byte) {
    case cr:
      column_ = 0;
      return;
    case lf:
      line_feed();
      return;
    case bs:
      column_ = std::max(column_ - 1, 0);
      return;
    case bel:
      return;
    case tab:
      // Spaces up to the next stop, as DOS expands it; the last stop wraps like a space.
      do {
        put(' ');
      } while (column_ % tab_stop != 0);
      return;
    default:
      break;
  }
  cells_[index(row_, column_)] = byte;
  if (++column_ == columns) {
    column_ = 0;
    line_feed();
  }
}

void TextConsole::line_feed() {
  if (row_ + 1 < rows) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), uint8_t{' '});
}

void TextConsole::render(Machine& machine, Frame& frame) const {
  frame.pixels.fill(0);
  std::array<uint8_t, 2 * cell_height> pattern{};
  for (int row = 0; row < rows; ++row) {
    const int y = top + row * cell_height;
    for (int column = 0; column < columns; ++column) {
      const int x = column * cell_width;
      const uint8_t b = cell(row, column);
      if (shift_jis_lead(b) && column + 1 < columns && shift_jis_trail(cell(row, column + 1))) {
        const auto code = static_cast<uint16_t>(b << 8 | cell(row, column + 1));
        if (machine.font_pattern(code, 2 * cell_width, cell_height, pattern)) {
          draw_pattern(frame, x, y, 2 * cell_width, pattern);
          ++column;
          continue;
        }
      }
      const std::span<uint8_t> narrow(pattern.data(), cell_height);
      if (machine.font_pattern(b, cell_width, cell_height, narrow)) {
        draw_pattern(frame, x, y, cell_width, narrow);
      }
    }
  }
  for (int line = cursor_first_line; line < cell_height; ++line) {
    uint32_t* out =
        &frame.pixels[pixel_index(column_ * cell_width, top + row_ * cell_height + line)];
    std::fill(out, out + cell_width, ink);
  }
}

}  // namespace velmo::host
