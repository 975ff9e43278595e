#include "engine/graphics/pages.h"

namespace velmo::engine {

uint16_t page_offset(const Engine& e, uint16_t column, uint16_t row) {
  return static_cast<uint16_t>(e.ds.word(layout::sb::origin_offset) + 80 * row + column);
}

uint16_t plane_segment(const Engine& e, uint16_t page, int plane) {
  const int p = page <= 2 ? page : 3;
  return e.ds.word(layout::page_plane_entry(p, plane & 3));
}

uint16_t bank_segment(const Engine& e, uint16_t bank) {
  return e.ds.word(layout::page_table_entry(bank == 0 ? 0 : 1));
}

}  // namespace velmo::engine
