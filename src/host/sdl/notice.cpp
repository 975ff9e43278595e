#include "host/sdl/notice.h"

#include <array>
#include <cstdint>
#include <span>

namespace velmo::host::sdl {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
// The bar above the game area is 40 rows: the line stands in its middle.
constexpr int notice_top = (Frame::height - 400) / 4 - glyph_height / 2 + 2;
constexpr uint32_t notice_ink = 0xFFFFFF;

}  // namespace

std::string notice_line(std::string_view text) {
  std::string line;
  for (const char c : text) line += c >= 0x20 && c < 0x7F ? c : '?';
  const auto room = static_cast<size_t>(notice_columns);
  if (line.size() > room) line = "..." + line.substr(line.size() - (room - 3));
  return line;
}

void draw_notice(Machine& machine, Frame& frame, std::string_view text) {
  std::array<uint8_t, glyph_height> pattern{};
  int x = glyph_width;
  for (const char c : notice_line(text)) {
    if (machine.font_pattern(static_cast<uint8_t>(c), glyph_width, glyph_height, pattern)) {
      for (int row = 0; row < glyph_height; ++row) {
        const uint8_t bits = pattern[static_cast<size_t>(row)];
        for (int dot = 0; dot < glyph_width; ++dot) {
          if ((bits & (0x80 >> dot)) == 0) continue;
          frame.pixels[static_cast<size_t>(notice_top + row) * Frame::width +
                       static_cast<size_t>(x + dot)] = notice_ink;
        }
      }
    }
    x += glyph_width;
  }
}

}  // namespace velmo::host::sdl
