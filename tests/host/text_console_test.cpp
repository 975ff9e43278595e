// The DOS console of the text modes: where DOS's bytes land in the 80 x 25 cells, the
// scrolling at the bottom, and the picture the players show of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/display_picture.h"
#include "host/text_console.h"

namespace velmo::host {
namespace {

std::string row_text(const TextConsole& console, int row) {
  std::string text;
  for (int column = 0; column < TextConsole::columns; ++column) {
    text += static_cast<char>(console.cell(row, column));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TextConsole, BytesLandAtTheCursorAsDosWritesThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;  // the first rows, trailing spaces cut
    int cursor_row;
    int cursor_column;
  };
  const std::string full_line(80, 'x');
  const std::vector<Case> cases = {
      {"a file message", "NOPE.SCR\r\n", {"NOPE.SCR", ""}, 1, 0},
      {"CR goes back over the line", "abc\rX", {"Xbc"}, 0, 1},
      {"LF alone keeps the column", "ab\ncd", {"ab", "  cd"}, 1, 4},
      {"the last column wraps", full_line + "yz", {full_line, "yz"}, 1, 2},
      // The cursor has left the full line already: CR LF then skips one more.
      {"a full line and CR LF", full_line + "\r\nq", {full_line, "", "q"}, 2, 1},
      {"BS steps back, not beyond the line's start", "\bab\bX", {"aX"}, 0, 2},
      {"TAB goes to the next multiple of eight", "a\tb\t\tc", {"a       b               c"}, 0, 25},
      {"BEL changes nothing", "a\ab", {"ab"}, 0, 2},
      {"other bytes fill cells", std::string("\x01\xB1\x82\xA0", 4), {"\x01\xB1\x82\xA0"}, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextConsole console;
    console.write(c.bytes);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(row_text(console, static_cast<int>(row)), c.rows[row]) << "row " << row;
    }
    EXPECT_EQ(console.cursor_row(), c.cursor_row);
    EXPECT_EQ(console.cursor_column(), c.cursor_column);
  }
}

TEST(TextConsole, ALineDownFromTheLastRowScrollsUp) {
  TextConsole console;
  for (int line = 0; line < 26; ++line) console.write("line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(row_text(console, 0), "line 2");
  EXPECT_EQ(row_text(console, 23), "line 25");
  EXPECT_EQ(row_text(console, 24), "");
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cursor_column(), 0);

  // Filling the last cell of the screen scrolls too.
  console.write(std::string(80, 'z'));
  EXPECT_EQ(row_text(console, 22), "line 25");
  EXPECT_EQ(row_text(console, 23), std::string(80, 'z'));
  EXPECT_EQ(row_text(console, 24), "");
  EXPECT_EQ(console.cursor_row(), 24);
}

// A font service with one-byte patterns whose rows are the code itself (a space is blank, as
// in a real font), one two-byte pattern
// that is all ink, and no pattern for anything else; its VGA picture is all one colour.
class FontMachine : public Machine {
 public:
  uint8_t mode = 0x03;
  static constexpr uint32_t vga_colour = 0x123456;
  void key_byte(uint8_t) override {}
  void mouse_position(int, int) override {}
  void mouse_button(MouseButton, bool) override {}
  void tick() override {}
  void render(Frame& frame) override { frame.pixels.fill(vga_colour); }
  uint64_t picture_changes() const override { return 0; }
  uint8_t video_mode() override { return mode; }
  bool font_pattern(uint16_t code, int width, int height, std::span<uint8_t> out) override {
    if (height != 16) return false;
    if (width == 8 && ((code >= 0x21 && code <= 0x7E) || (code >= 0xA1 && code <= 0xDF))) {
      std::fill(out.begin(), out.end(), static_cast<uint8_t>(code));
      return true;
    }
    if (width == 16 && code == 0x82A0) {
      std::fill(out.begin(), out.end(), uint8_t{0xFF});
      return true;
    }
    return false;
  }
};

uint32_t pixel(const Frame& frame, int x, int y) {
  return frame.pixels.at(static_cast<size_t>(y) * Frame::width + static_cast<size_t>(x));
}

// The ink of one dot row of a cell, as the bits of a byte (leftmost dot high).
unsigned cell_row_bits(const Frame& frame, int row, int column, int line, int dots = 8) {
  unsigned bits = 0;
  for (int dot = 0; dot < dots; ++dot) {
    const uint32_t p = pixel(frame, column * 8 + dot, TextConsole::top + row * 16 + line);
    bits = bits << 1 | (p == TextConsole::ink ? 1u : 0u);
  }
  return bits;
}

TEST(TextConsole, DrawsTheCellsWithTheFontServiceAndTheCursor) {
  FontMachine machine;
  TextConsole console;
  // A, a half-width katakana, a two-byte code over two cells, a byte with no pattern, and a
  // lead byte in the last column whose trail byte went to the next line.
  console.write(std::string("A\xB1\x82\xA0\x80", 5) + std::string(74, ' ') + "\x82\xA0 \r\n");
  auto frame = std::make_unique<Frame>();
  render_display(machine, console, *frame);

  EXPECT_EQ(TextConsole::top, 40);
  for (int line = 0; line < 16; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(cell_row_bits(*frame, 0, 0, line), 0x41u);
    EXPECT_EQ(cell_row_bits(*frame, 0, 1, line), 0xB1u);
    EXPECT_EQ(cell_row_bits(*frame, 0, 2, line, 16), 0xFFFFu);
    EXPECT_EQ(cell_row_bits(*frame, 0, 4, line), 0u);
    // Split over two lines, the two bytes are no pair: each is a byte without a pattern.
    EXPECT_EQ(cell_row_bits(*frame, 0, 79, line), 0u);
    EXPECT_EQ(cell_row_bits(*frame, 1, 0, line), 0u);
  }
  // The cursor (row 2, column 0 after the wrap and CR LF) is an underline of two dot rows.
  EXPECT_EQ(console.cursor_row(), 2);
  EXPECT_EQ(cell_row_bits(*frame, 2, 0, 13), 0u);
  EXPECT_EQ(cell_row_bits(*frame, 2, 0, 14), 0xFFu);
  EXPECT_EQ(cell_row_bits(*frame, 2, 0, 15), 0xFFu);
  // Above and below the 25 rows the frame is black.
  for (int x = 0; x < Frame::width; ++x) {
    EXPECT_EQ(pixel(*frame, x, 39), 0u);
    EXPECT_EQ(pixel(*frame, x, 440), 0u);
  }
}

TEST(TextConsole, ShownOnlyWhileTheVideoModeIsATextMode) {
  FontMachine machine;
  TextConsole console;
  console.write("A");
  const uint64_t before = display_changes(machine, console);
  console.write("B");
  EXPECT_NE(display_changes(machine, console), before) << "a write moves the shown picture";

  auto frame = std::make_unique<Frame>();
  struct Mode {
    uint8_t number;
    bool text;
  };
  const std::vector<Mode> modes = {{0x00, true},  {0x01, true},  {0x02, true},
                                   {0x03, true},  {0x07, true},  {0x04, false},
                                   {0x06, false}, {0x12, false}, {0x13, false}};
  for (const auto [mode, text] : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    machine.mode = mode;
    render_display(machine, console, *frame);
    EXPECT_EQ(is_text_mode(mode), text);
    EXPECT_EQ(cell_row_bits(*frame, 0, 1, 0), text ? 0x42u : 0u);
    EXPECT_EQ(pixel(*frame, 0, 0), text ? 0u : FontMachine::vga_colour);
  }
}

}  // namespace
}  // namespace velmo::host
