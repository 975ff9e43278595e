#include "engine/text/glyphs.h"

#include <array>

#include "engine/graphics/text_drawing.h"

namespace velmo::engine {

namespace {

// One work row: 32 pixels, the leftmost in bit 31.
using WorkRows = std::array<uint32_t, layout::glyph_rows>;

uint32_t pixel(uint32_t row, int i) {
  return (row >> (31 - i)) & 1;
}

// After every second column a pixel that is set only between two set pixels.
uint32_t widen_3_2(uint32_t row) {
  uint32_t out = 0;
  for (int k = 0; k < 8; ++k) {
    const uint32_t left = pixel(row, 2 * k);
    const uint32_t right = pixel(row, 2 * k + 1);
    // Column 16 is blank before widening, so the last inserted pixel stays clear.
    const uint32_t next = pixel(row, 2 * k + 2);
    out |= left << (31 - 3 * k) | right << (30 - 3 * k) | (right & next) << (29 - 3 * k);
  }
  return out;
}

uint32_t widen_2(uint32_t row) {
  uint32_t out = 0;
  for (int i = 0; i < 16; ++i) out |= pixel(row, i) * (3u << (30 - 2 * i));
  return out;
}

int scale(uint8_t field) {
  return field == 3 ? 0 : field;
}

void transform(WorkRows& rows, uint8_t style) {
  const int widen = scale((style & glyph_style_bit::widen_mask) >> 4);
  if (widen == 1) {
    for (uint32_t& row : rows) row = widen_3_2(row);
  } else if (widen == 2) {
    for (uint32_t& row : rows) row = widen_2(row);
  }
  const int heighten = scale(style & glyph_style_bit::heighten_mask);
  const WorkRows source = rows;
  if (heighten == 1) {
    rows.fill(0);
    for (int k = 0; k < 8; ++k) {
      rows[3 * k] = source[2 * k];
      rows[3 * k + 1] = source[2 * k + 1];
    }
  } else if (heighten == 2) {
    for (int i = 0; i < 16; ++i) rows[2 * i] = rows[2 * i + 1] = source[i];
  }
  if (style & glyph_style_bit::bold_h) {
    for (uint32_t& row : rows) row |= row >> 1;
  }
  if (style & glyph_style_bit::bold_v) {
    // Upwards, so that each row still sees the row below as it was.
    for (size_t r = 0; r + 1 < rows.size(); ++r) rows[r] |= rows[r + 1];
  }
}

}  // namespace

void fetch_font(Engine& e, uint16_t code, uint8_t width, uint8_t height, uint16_t buffer) {
  platform::Regs r;
  r.ax = 0x1800;
  r.bx = 0;
  r.cx = code;
  r.set_dh(width);
  r.set_dl(height);
  r.es = layout::data_segment;
  r.si = buffer;
  e.pc.int86(0x10, r);
}

void draw_narrow_glyph(Engine& e, uint8_t code, uint16_t offset) {
  fetch_font(e, code, 8, 16, layout::font_buffer);
  draw_mono_bitmap(e, layout::font_buffer, 1, 16, offset);
}

void draw_wide_glyph(Engine& e, uint16_t code, uint8_t style, uint16_t offset) {
  fetch_font(e, code, 16, 16, layout::font_buffer);
  WorkRows rows{};
  for (int r = 0; r < 16; ++r) {
    const auto at = static_cast<uint16_t>(layout::font_buffer + 2 * r);
    rows[r] = uint32_t{e.ds.byte(at)} << 24 | uint32_t{e.ds.byte(static_cast<uint16_t>(at + 1))}
                                                  << 16;
  }
  transform(rows, style);
  const int widen = scale((style & glyph_style_bit::widen_mask) >> 4);
  const int heighten = scale(style & glyph_style_bit::heighten_mask);
  const auto width_bytes = static_cast<uint16_t>(widen + 2);
  const auto drawn_rows = static_cast<uint16_t>(16 + 8 * heighten);
  uint16_t packed = layout::glyph_packed;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto work = static_cast<uint16_t>(layout::glyph_work + layout::glyph_row_bytes * r);
    for (int b = 0; b < layout::glyph_row_bytes; ++b) {
      const auto byte = static_cast<uint8_t>(rows[r] >> (24 - 8 * b));
      e.ds.set_byte(static_cast<uint16_t>(work + b), byte);
      if (b < width_bytes) {
        e.ds.set_byte(packed, byte);
        packed = static_cast<uint16_t>(packed + 1);
      }
    }
  }
  draw_mono_bitmap(e, layout::glyph_packed, width_bytes, drawn_rows, offset);
}

}  // namespace velmo::engine
