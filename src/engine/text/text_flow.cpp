#include "engine/text/text_flow.h"

#include "engine/graphics/animation.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/text_drawing.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/text/glyphs.h"

namespace velmo::engine {

namespace {

uint16_t cursor_offset(const Engine& e) {
  return page_offset(e, e.ds.word(layout::sb::text_x), e.ds.word(layout::sb::text_y));
}

bool ctrl_held(const Engine& e) {
  return (e.ds.byte(layout::key_state) & key_bit::ctrl) != 0;
}

bool confirm_pressed(Engine& e) {
  return poll_input(e, InputQuery::confirm) != 0;
}

// The box's size, or nothing when a corner lies before the other.
template <typename Draw>
void box(Engine& e, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, Draw draw) {
  if (x2 < x1 || y2 < y1) return;
  draw(e, page_offset(e, x1, y1), uint32_t{x2} - x1 + 1, uint32_t{y2} - y1 + 1);
}

[[gnu::noinline, gnu::cold]] void log_character(Engine& e, uint16_t at, uint16_t code, bool wide) {
  e.text_log->character(e, at, code, wide);
}

// new_line, and the text log told why. The top stays, so the cursor on it went back there.
void break_line(Engine& e, LineBreak why) {
  new_line(e);
  if (e.text_log != nullptr) [[unlikely]] {
    const bool to_top = e.ds.word(layout::sb::text_y) == e.ds.word(layout::sb::text_top);
    e.text_log->line_break(e, why, to_top);
  }
}

// The delay after a character drawn, with its place in the run for a snapshot.
void character_delay(Engine& e, PlaceKind kind, uint16_t at) {
  const uint16_t delay = e.ds.word(layout::sb::text_delay);
  if (delay == 0) return;
  const PlaceGuard level(e.place, {kind, at, 0, 0, 0});
  wait_ticks(e, delay);
}

// The two loops of wait_key: for the press (phase 0), then for the release (phase 1). A load
// comes back into the phase's wait.
void key_wait_from(Engine& e, PlaceGuard& level, bool resumed) {
  const auto one_wait = [&] {
    if (resumed) {
      resumed = false;
      resume_wait_ticks(e, take_place(e, PlaceKind::ticks));
      return true;
    }
    if (ctrl_held(e)) return false;
    wait_ticks(e, 1);
    return true;
  };
  if (level.place().b == 0) {
    for (;;) {
      if (!one_wait()) return;
      if (confirm_pressed(e)) break;
    }
    level.place().b = 1;
  }
  for (;;) {
    if (!one_wait()) return;
    if (!confirm_pressed(e)) return;
  }
}

}  // namespace

void one_byte_character(Engine& e, uint8_t code, uint16_t at) {
  if (e.text_log != nullptr) [[unlikely]]
    log_character(e, at, code, false);
  draw_narrow_glyph(e, code, cursor_offset(e));
  character_delay(e, PlaceKind::narrow_character, at);
  advance_cursor(e);
}

void resume_character(Engine& e, const Place& p) {
  {
    const PlaceGuard level(e.place, p);
    resume_wait_ticks(e, take_place(e, PlaceKind::ticks));
  }
  advance_cursor(e);
}

void two_byte_character(Engine& e, uint16_t code, uint16_t at) {
  if (code == new_line_code) {
    break_line(e, LineBreak::code);
    return;
  }
  if (e.text_log != nullptr) [[unlikely]]
    log_character(e, at, code, true);
  draw_wide_glyph(e, code, e.ds.byte(layout::sb::glyph_style), cursor_offset(e));
  character_delay(e, PlaceKind::wide_character, at);
  advance_cursor(e);
}

void advance_cursor(Engine& e) {
  const uint16_t advance = e.ds.byte(layout::sb::char_advance);
  const uint16_t x = static_cast<uint16_t>(e.ds.word(layout::sb::text_x) + advance);
  e.ds.set_word(layout::sb::text_x, x);
  if (static_cast<uint16_t>(x + advance - 2) >= e.ds.word(layout::sb::text_right)) {
    break_line(e, LineBreak::wrap);
  }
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

void clear_text_window(Engine& e) {
  const uint16_t left = e.ds.word(layout::sb::text_left);
  const uint16_t top = e.ds.word(layout::sb::text_top);
  fill_box(e, left, top, e.ds.word(layout::sb::text_right), e.ds.word(layout::sb::text_bottom));
  e.ds.set_word(layout::sb::text_x, left);
  e.ds.set_word(layout::sb::text_y, top);
  if (e.text_log != nullptr) [[unlikely]]
    e.text_log->window_cleared(e);
}

void wait_key(Engine& e) {
  PlaceGuard level(e.place, {PlaceKind::key_wait, 0, 0, 0, 0});
  key_wait_from(e, level, false);
}

void resume_key_wait(Engine& e, const Place& p) {
  PlaceGuard level(e.place, p);
  key_wait_from(e, level, true);
}

void fill_box(Engine& e, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  box(e, x1, y1, x2, y2, fill_rect_bg);
}

void invert_box(Engine& e, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  box(e, x1, y1, x2, y2, invert_rect_bg);
}

}  // namespace velmo::engine
