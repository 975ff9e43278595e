#include "engine/graphics/pages.h"

#include <algorithm>
#include <utility>

namespace velmo::engine {

uint16_t page_offset(const Engine& e, uint16_t column, uint16_t row) {
  return static_cast<uint16_t>(e.ds.word(layout::sb::origin_offset) + 80 * row + column);
}

uint16_t plane_segment(const Engine& e, uint16_t page, int plane) {
  const int p = page <= 2 ? page : 3;
  return e.ds.word(layout::page_plane_entry(p, plane & 3));
}

namespace {

bool in_frame(int page, int plane) {
  return page == 3 && plane >= 2;
}

}  // namespace

uint16_t own_plane_segment(const Engine& e, int page, int plane) {
  if (page == 0) return layout::screen_page_segment;
  if (in_frame(page, plane)) {
    return static_cast<uint16_t>(e.ds.word(layout::ems_frame) +
                                 (plane - 2) * layout::plane_paragraphs);
  }
  // Ten buffers in a row: pages 1 and 2, then planes 0 and 1 of page 3.
  const int index = 4 * (page - 1) + plane;
  return static_cast<uint16_t>(layout::first_plane_segment + index * layout::plane_paragraphs);
}

void read_own_plane(Engine& e, int page, int plane, std::span<uint8_t, layout::plane_bytes> out) {
  const uint16_t segment = own_plane_segment(e, page, plane);
  if (page == 0) {
    // The const view, so that reading does not count as a write into plane memory.
    const auto& vga_plane = std::as_const(e.pc.vga).plane(plane);
    const uint32_t start = (uint32_t{segment} << 4) - platform::Vga::window_base;
    std::copy_n(vga_plane.begin() + start, out.size(), out.begin());
    return;
  }
  if (in_frame(page, plane) && e.ds.word(layout::ems_frame) == 0) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return;
  }
  e.memory().read_block(segment, 0, out);
}

PagePlanes page_planes(const Engine& e, uint16_t page) {
  PagePlanes p;
  for (int k = 0; k < 4; ++k) p.segment.at(static_cast<size_t>(k)) = plane_segment(e, page, k);
  p.screen = page == 0;
  return p;
}

void fill_page_table(Engine& e) {
  auto set_entry = [&](uint16_t offset, uint16_t segment) {
    e.ds.set_word(offset, segment);
    e.ds.set_word(static_cast<uint16_t>(offset + 2), 0);
  };
  set_entry(layout::page_table_entry(0), layout::data_segment);
  set_entry(layout::page_table_entry(1), layout::data_bank_segment);
  set_entry(layout::page_table_entry(2), layout::music_bank_segment);
  for (int page = 0; page < 4; ++page) {
    for (int k = 0; k < 4; ++k)
      set_entry(layout::page_plane_entry(page, k), own_plane_segment(e, page, k));
  }
  e.ds.set_word(layout::sb::user_area_ptr, layout::sb::user_area);
  e.ds.set_word(layout::sb::menu_table, layout::menu_slot_table);
}

}  // namespace velmo::engine
