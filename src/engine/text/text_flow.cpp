#include "engine/text/text_flow.h"

#include "engine/graphics/pages.h"
#include "engine/services/ticks.h"
#include "engine/text/glyphs.h"

namespace velmo::engine {

namespace {

uint16_t cursor_offset(const Engine& e) {
  return page_offset(e, e.ds.word(layout::sb::text_x), e.ds.word(layout::sb::text_y));
}

}  // namespace

void one_byte_character(Engine& e, uint8_t code) {
  draw_narrow_glyph(e, code, cursor_offset(e));
  wait_ticks(e, e.ds.word(layout::sb::text_delay));
  advance_cursor(e);
}

void two_byte_character(Engine& e, uint16_t code) {
  if (code == new_line_code) {
    new_line(e);
    return;
  }
  draw_wide_glyph(e, code, e.ds.byte(layout::sb::glyph_style), cursor_offset(e));
  wait_ticks(e, e.ds.word(layout::sb::text_delay));
  advance_cursor(e);
}

void advance_cursor(Engine& e) {
  const uint16_t advance = e.ds.byte(layout::sb::char_advance);
  const uint16_t x = static_cast<uint16_t>(e.ds.word(layout::sb::text_x) + advance);
  e.ds.set_word(layout::sb::text_x, x);
  if (static_cast<uint16_t>(x + advance - 2) >= e.ds.word(layout::sb::text_right)) new_line(e);
}

void new_line(Engine& e) {
  const uint16_t height = e.ds.byte(layout::sb::line_height);
  e.ds.set_word(layout::sb::text_x, e.ds.word(layout::sb::text_left));
  uint16_t y = static_cast<uint16_t>(e.ds.word(layout::sb::text_y) + height);
  if (static_cast<uint16_t>(y + height - 2) >= e.ds.word(layout::sb::text_bottom)) {
    y = e.ds.word(layout::sb::text_top);
  }
  e.ds.set_word(layout::sb::text_y, y);
}

}  // namespace velmo::engine
