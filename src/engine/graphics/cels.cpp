#include "engine/graphics/cels.h"

#include "engine/graphics/blit.h"
#include "engine/graphics/composite.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/pointer.h"
#include "engine/graphics/text_drawing.h"
#include "format/cel_program.h"

namespace velmo::engine {

namespace {

using format::CelKind;
namespace field = format::cel_field;

constexpr int palette_entries = 16;
constexpr uint16_t erase_colour = 0x88;  // both text colours 8: the key colour

struct Descriptor {
  const Engine& e;
  uint16_t at;

  uint8_t byte0() const { return e.ds.byte(at); }
  bool bit(uint8_t b) const { return ((byte0() >> b) & 1) != 0; }
  uint8_t byte(uint8_t offset) const { return e.ds.byte(static_cast<uint16_t>(at + offset)); }
  uint16_t word(uint8_t offset) const { return e.ds.word(static_cast<uint16_t>(at + offset)); }
  // Columns count modulo 256 and rows modulo 65,536, as the byte and word fields hold them.
  uint32_t width() const { return static_cast<uint8_t>(byte(field::x2) - byte(field::x1)) + 1U; }
  uint32_t height() const { return static_cast<uint16_t>(word(field::y2) - word(field::y1) + 1); }
  uint16_t source_offset() const { return page_offset(e, byte(field::x1), word(field::y1)); }
};

uint16_t descriptor_address(const Engine& e, uint8_t k) {
  const uint16_t base = e.ds.word(layout::sb::anim_base);
  const uint8_t programs = e.ds.byte(base);
  return static_cast<uint16_t>(base + format::cel_descriptor_offset(programs, k));
}

uint16_t moved(uint16_t offset, bool page1, CelOffsets o) {
  return static_cast<uint16_t>(offset + (page1 ? o.page1 : o.page0));
}

void draw_rectangle(Engine& e, const Descriptor& d, CelKind kind, CelOffsets o) {
  const bool source_page1 = d.bit(field::source_page_bit);
  const bool dest_page1 = d.bit(field::destination_page_bit);
  BlitRect r;
  r.source_page = source_page1 ? 1 : 0;
  r.dest_page = dest_page1 ? 1 : 0;
  r.source_offset = moved(d.source_offset(), source_page1, o);
  r.dest_offset = moved(page_offset(e, d.byte(field::to_x), d.word(field::to_y)), dest_page1, o);
  r.width = d.width();
  r.height = d.height();
  e.spend(uint64_t{r.width} * r.height * draw_cost::rectangle_byte);
  switch (kind) {
    case CelKind::copy:
      blit_copy(e, r);
      break;
    case CelKind::keyed:
      blit_keyed(e, r);
      break;
    case CelKind::swap:
      blit_swap(e, r);
      break;
    default: {
      // The erase fills on the active page, whatever the destination bit says.
      const uint16_t colour = e.ds.word(layout::sb::text_colour);
      e.ds.set_word(layout::sb::text_colour, erase_colour);
      fill_rect_bg(e, r.dest_offset, r.width, r.height);
      e.ds.set_word(layout::sb::text_colour, colour);
      break;
    }
  }
}

void draw_composite(Engine& e, const Descriptor& d, CelOffsets o) {
  CompositeRect r;
  r.sprite_offset = d.source_offset();
  r.background_offset = page_offset(e, d.byte(field::background_x), d.word(field::background_y));
  // Only the destination moves, by the page-0 offset whichever page it is on.
  r.dest_offset = static_cast<uint16_t>(
      page_offset(e, d.byte(field::composite_to_x), d.word(field::composite_to_y)) + o.page0);
  r.width = d.width();
  r.height = d.height();
  r.sprite_page = d.bit(field::sprite_page_bit) ? 1 : 0;
  r.background_page = d.bit(field::background_page_bit) ? 1 : 0;
  r.dest_page = d.bit(field::composite_destination_page_bit) ? 1 : 0;
  e.spend(uint64_t{r.width} * r.height * draw_cost::rectangle_byte);
  blit_composite(e, r);
}

uint16_t entry(uint16_t table, int i) {
  return static_cast<uint16_t>(table + 2 * i);
}

// Neither palette kind waits for a retrace; both leave the stored palette equal to the shown one.
void draw_colour(Engine& e, const Descriptor& d) {
  const auto index = static_cast<uint8_t>(d.byte0() & 0x0F);
  const uint16_t colour = d.word(field::colour_value);
  e.ds.set_word(entry(layout::shown_palette, index), colour);
  set_dac_entry(e, index, colour);
  e.ds.copy(layout::sb::palette, layout::shown_palette, 2 * palette_entries);
}

void draw_palette(Engine& e, const Descriptor& d) {
  for (int i = 0; i < palette_entries; ++i) {
    e.ds.set_word(entry(layout::shown_palette, i),
                  d.word(static_cast<uint8_t>(field::palette_colours + 2 * i)));
  }
  e.ds.copy(layout::sb::palette, layout::shown_palette, 2 * palette_entries);
  for (int i = 0; i < palette_entries; ++i) {
    set_dac_entry(e, static_cast<uint8_t>(i), e.ds.word(entry(layout::shown_palette, i)));
  }
}

bool drawable(CelKind kind) {
  switch (kind) {
    case CelKind::copy:
    case CelKind::keyed:
    case CelKind::swap:
    case CelKind::colour:
    case CelKind::composite:
    case CelKind::erase:
    case CelKind::palette:
      return true;
  }
  return false;
}

}  // namespace

void draw_cel(Engine& e, uint8_t k, CelOffsets offsets) {
  const Descriptor d{e, descriptor_address(e, k)};
  const auto kind = static_cast<CelKind>(format::cel_kind_of(d.byte0()));
  if (!drawable(kind)) return;
  // The pointer lives on the screen page: off it while the cel draws, so that the cel neither
  // copies the pointer nor is overdrawn by its saved background.
  const bool pointer = e.ds.byte(layout::pointer_visible) == 1;
  if (pointer) hide_pointer(e);
  switch (kind) {
    case CelKind::colour:
      draw_colour(e, d);
      break;
    case CelKind::palette:
      draw_palette(e, d);
      break;
    case CelKind::composite:
      draw_composite(e, d, offsets);
      break;
    default:
      draw_rectangle(e, d, kind, offsets);
      break;
  }
  if (pointer) show_pointer(e);
}

}  // namespace velmo::engine
