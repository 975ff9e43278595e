#include "engine/graphics/palette.h"

#include "engine/graphics/animation.h"
#include "engine/graphics/vga_registers.h"
#include "engine/services/ticks.h"
#include "platform/regs.h"

namespace velmo::engine {

namespace {

using vga::dac_data_port;
using vga::dac_write_index_port;
using vga::input_status_port;
using vga::vertical_retrace;

constexpr int palette_entries = 16;
constexpr uint16_t fade_steps = 16;
constexpr uint16_t fade_step_delay = 2;

uint16_t entry(uint16_t table, int i) {
  return static_cast<uint16_t>(table + 2 * i);
}

void copy_palette(Engine& e, uint16_t to, uint16_t from) {
  e.ds.copy(to, from, 2 * palette_entries);
}

void set_video_mode(Engine& e, uint8_t mode) {
  platform::Regs r;
  r.ax = mode;  // AH 00h: set mode
  e.pc.int86(0x10, r);
}

uint8_t step_towards(uint8_t from, uint8_t to) {
  if (from < to) return static_cast<uint8_t>(from + 1);
  if (from > to) return static_cast<uint8_t>(from - 1);
  return from;
}

// The steps of a fade from the record's; a load comes back into its step's wait.
void fade_from(Engine& e, PlaceGuard& level, bool resumed) {
  for (uint16_t step = level.place().a; step < fade_steps; ++step) {
    level.place().a = step;
    if (resumed) {
      resumed = false;
      resume_wait_ticks(e, take_place(e, PlaceKind::ticks));
    } else {
      fade_step(e);
      wait_ticks(e, fade_step_delay);
    }
    show_palette(e);
  }
}

}  // namespace

void set_dac_entry(Engine& e, uint8_t index, uint16_t word) {
  const PaletteColour c = colour_of(word);
  e.pc.out8(dac_write_index_port, index);
  // The three components of one entry go out together: an interrupt between them could
  // program the DAC in the middle of the entry.
  const bool was_enabled = e.pc.interrupts.enabled();
  e.pc.cli();
  e.pc.out8(dac_data_port, static_cast<uint8_t>(c.red * 4));
  e.pc.out8(dac_data_port, static_cast<uint8_t>(c.green * 4));
  e.pc.out8(dac_data_port, static_cast<uint8_t>(c.blue * 4));
  if (was_enabled) e.pc.sti();
}

void show_palette(Engine& e) {
  // Out of a retrace that is already under way, then to the start of the next one, so that
  // all 16 entries change while the beam is off the screen.
  while ((e.pc.in8(input_status_port) & vertical_retrace) != 0) {
  }
  while ((e.pc.in8(input_status_port) & vertical_retrace) == 0) {
  }
  for (int i = 0; i < palette_entries; ++i) {
    set_dac_entry(e, static_cast<uint8_t>(i), e.ds.word(entry(layout::shown_palette, i)));
  }
}

void fade_step(Engine& e) {
  for (int i = 0; i < palette_entries; ++i) {
    const PaletteColour from = colour_of(e.ds.word(entry(layout::shown_palette, i)));
    const PaletteColour to = colour_of(e.ds.word(entry(layout::sb::palette, i)));
    const auto red = step_towards(from.red, to.red);
    const auto green = step_towards(from.green, to.green);
    const auto blue = step_towards(from.blue, to.blue);
    e.ds.set_word(entry(layout::shown_palette, i),
                  static_cast<uint16_t>(green << 8 | red << 4 | blue));
  }
}

void palette_command(Engine& e, uint16_t mode, std::optional<uint16_t> fill) {
  if (mode == 1) {
    set_video_mode(e, e.ds.byte(layout::saved_video_mode));
    return;
  }
  if (mode != 2 && mode != 3) {
    set_video_mode(e, 0x12);
    return;
  }

  // Normally the statement leaves the stored palette as it found it, fill or not; with the
  // flag set a fill replaces it for good.
  const bool for_good = (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::fill_for_good) != 0;
  if (!for_good) copy_palette(e, layout::palette_backup, layout::sb::palette);
  if (fill) {
    for (int i = 0; i < palette_entries; ++i) e.ds.set_word(entry(layout::sb::palette, i), *fill);
  }

  if (mode == 2) {
    copy_palette(e, layout::shown_palette, layout::sb::palette);
    show_palette(e);
  } else {
    PlaceGuard level(e.place, {PlaceKind::fade, 0, for_good, 0, 0});
    fade_from(e, level, false);
  }
  if (!for_good) copy_palette(e, layout::sb::palette, layout::palette_backup);
}

void resume_fade(Engine& e, const Place& p) {
  {
    PlaceGuard level(e.place, p);
    fade_from(e, level, true);
  }
  if (p.b == 0) copy_palette(e, layout::sb::palette, layout::palette_backup);
}

}  // namespace velmo::engine
