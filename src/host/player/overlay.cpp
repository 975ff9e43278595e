#include "host/player/overlay.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace velmo::host::player {
namespace {

constexpr int glyph_height = 16;
constexpr uint32_t text_colour = 0xFFFFFF;
constexpr uint32_t heading_colour = 0xFFE080;
constexpr uint32_t page_mark_colour = 0x8080A0;
constexpr int margin = 16;
constexpr int row_pitch = 19;  // a glyph and room for the rule between two pages

uint32_t& pixel(Frame& frame, int x, int y) {
  return frame.pixels[static_cast<size_t>(y) * Frame::width + static_cast<size_t>(x)];
}

// An eighth of each channel is left, so the overlay's text stands out over the game's own and
// the game still shows through.
void darken(Frame& frame, int x0, int y0, int x1, int y1) {
  for (int y = std::max(y0, 0); y < std::min(y1, Frame::height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, Frame::width); ++x) {
      uint32_t& p = pixel(frame, x, y);
      p = (p >> 3) & 0x1F1F1F;
    }
  }
}

void fill(Frame& frame, int x0, int y0, int x1, int y1, uint32_t colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, Frame::height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, Frame::width); ++x) pixel(frame, x, y) = colour;
  }
}

void draw_pattern(Frame& frame, int x, int y, int width, std::span<const uint8_t> pattern,
                  uint32_t colour) {
  const int row_bytes = width / 8;
  for (int line = 0; line < glyph_height && y + line < Frame::height; ++line) {
    for (int dot = 0; dot < width && x + dot < Frame::width; ++dot) {
      const uint8_t bits = pattern[(static_cast<size_t>(line) * static_cast<size_t>(row_bytes)) +
                                   static_cast<size_t>(dot / 8)];
      if ((bits & (0x80 >> (dot % 8))) != 0 && y + line >= 0 && x + dot >= 0) {
        pixel(frame, x + dot, y + line) = colour;
      }
    }
  }
}

// The keys of the player, as the controls overlay lists them: the keys, and what they do.
struct ControlLine {
  std::string_view keys;
  std::string_view effect;
};
constexpr std::array<ControlLine, 17> control_lines{{
    {"Enter, Space, left click", "go on, choose"},
    {"Esc, right click", "cancel, the game's menu"},
    {"Arrows, mouse", "move"},
    {"Tab (held)", "fast forward (8x)"},
    {"Ctrl (held)", "skip each key wait"},
    {"S", "skip to the next choice"},
    {"A", "auto-advance on and off"},
    {"L, Page Up, wheel up", "the text log"},
    {"  arrows, PgUp/PgDn, wheel", "scroll the log"},
    {"  Esc, L, right click", "close the log"},
    {"F5, F9", "snapshot; back to the newest"},
    {"Backspace (held)", "rewind"},
    {"M", "music off and on"},
    {"F1", "this list"},
    {"F11, Alt+Enter", "full screen"},
    {"F12", "screenshot"},
    {"Ctrl+Q", "quit"},
}};
constexpr int effect_column = 30;  // in one-byte glyphs

}  // namespace

GlyphLine narrow_glyphs(std::string_view text) {
  GlyphLine out;
  for (const char c : text) out.push_back({static_cast<uint8_t>(c), false});
  return out;
}

void draw_glyphs(Machine& machine, Frame& frame, int x, int y, const GlyphLine& glyphs,
                 uint32_t colour) {
  std::array<uint8_t, 2 * glyph_height> pattern{};
  for (const Glyph g : glyphs) {
    const int width = g.wide ? 16 : 8;
    const std::span<uint8_t> out(pattern.data(), static_cast<size_t>(width / 8 * glyph_height));
    if (machine.font_pattern(g.code, width, glyph_height, out)) {
      draw_pattern(frame, x, y, width, out, colour);
    }
    x += width;
  }
}

void draw_text_log(Machine& machine, Frame& frame, const std::vector<LogRow>& rows, int top) {
  darken(frame, 0, 0, Frame::width, Frame::height);
  draw_glyphs(machine, frame, margin, 8, narrow_glyphs("TEXT LOG"), heading_colour);
  const int total = static_cast<int>(rows.size());
  const GlyphLine where =
      narrow_glyphs(total == 0 ? std::string("nothing shown yet")
                               : std::to_string(std::min(top + log_visible_rows, total)) + " / " +
                                     std::to_string(total));
  draw_glyphs(machine, frame, Frame::width - margin - 8 * static_cast<int>(where.size()), 8, where,
              heading_colour);
  const int first_y = 36;
  for (int i = 0; i < log_visible_rows && top + i < total; ++i) {
    const LogRow& row = rows[static_cast<size_t>(top) + static_cast<size_t>(i)];
    const int y = first_y + i * row_pitch;
    // A thin rule above each page's first row keeps the pages apart.
    if (row.page_start && i > 0) {
      fill(frame, margin, y - 2, Frame::width - margin, y - 1, page_mark_colour);
    }
    draw_glyphs(machine, frame, margin, y, row.glyphs, text_colour);
  }
  // Where the shown rows lie in the whole log, as a bar at the right edge.
  if (total > log_visible_rows) {
    const int track = log_visible_rows * row_pitch;
    const int bar_top = first_y + track * top / total;
    const int bar_end = first_y + track * std::min(top + log_visible_rows, total) / total;
    fill(frame, Frame::width - 8, bar_top, Frame::width - 4, std::max(bar_end, bar_top + 4),
         page_mark_colour);
  }
}

void draw_controls(Machine& machine, Frame& frame) {
  const int height = static_cast<int>(control_lines.size()) * 20 + 56;
  const int y0 = (Frame::height - height) / 2;
  darken(frame, 0, 0, Frame::width, Frame::height);
  draw_glyphs(machine, frame, margin, y0, narrow_glyphs("CONTROLS  (F1 or Esc closes)"),
              heading_colour);
  for (size_t i = 0; i < control_lines.size(); ++i) {
    const int y = y0 + 36 + static_cast<int>(i) * 20;
    draw_glyphs(machine, frame, margin, y, narrow_glyphs(control_lines[i].keys), heading_colour);
    draw_glyphs(machine, frame, margin + 8 * effect_column, y,
                narrow_glyphs(control_lines[i].effect), text_colour);
  }
}

void draw_corner_mark(Machine& machine, Frame& frame, std::string_view text) {
  const GlyphLine glyphs = narrow_glyphs(text);
  const int w = 8 * static_cast<int>(glyphs.size()) + 8;
  const int x = Frame::width - w - 4;
  darken(frame, x, 4, x + w, 4 + glyph_height + 4);
  draw_glyphs(machine, frame, x + 4, 6, glyphs, heading_colour);
}

}  // namespace velmo::host::player
