// The rectangle statements: copy, exchange and keyed copy between display pages.
#include "engine/graphics/blit.h"
#include "engine/graphics/pages.h"
#include "engine/statements/arguments.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

namespace {

// Inclusive corners; edges the wrong way round give an empty extent, where the old count
// would have wrapped to 65,536.
uint32_t extent(uint16_t first, uint16_t last) {
  return last < first ? 0 : uint32_t{last} - first + 1;
}

// The eight argument places as read_args left them: with a shorter list the later ones hold
// what earlier statements put there.
BlitRect rect_from_args(const Engine& e) {
  const uint16_t x1 = arg_value(e, 0);
  const uint16_t y1 = arg_value(e, 1);
  BlitRect r;
  r.source_offset = page_offset(e, x1, y1);
  r.width = extent(x1, arg_value(e, 2));
  r.height = extent(y1, arg_value(e, 3));
  r.source_page = arg_value(e, 4) & 0xFF;
  r.dest_offset = page_offset(e, arg_value(e, 5), arg_value(e, 6));
  r.dest_page = arg_value(e, 7) & 0xFF;
  return r;
}

// The area of the last packed image, from page 1 onto the same place of page 2.
BlitRect last_image_rect(const Engine& e) {
  BlitRect r;
  r.source_page = 1;
  r.dest_page = 2;
  r.source_offset = page_offset(e, e.ds.word(layout::sb::image_x), e.ds.word(layout::sb::image_y));
  r.dest_offset = r.source_offset;
  r.width = e.ds.word(layout::sb::image_width);
  r.height = e.ds.word(layout::sb::image_height);
  return r;
}

// A rectangle statement's bytes count against the drawing limit before it runs.
const BlitRect& counted(Engine& e, const BlitRect& r) {
  e.spend(uint64_t{r.width} * r.height * draw_cost::rectangle_byte);
  return r;
}

}  // namespace

StatementResult stmt_copy_rect(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  blit_copy(e, counted(e, rect_from_args(e)));
  return StatementResult::next(a.position);
}

StatementResult stmt_swap_rect(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  blit_swap(e, counted(e, rect_from_args(e)));
  return StatementResult::next(a.position);
}

StatementResult stmt_keyed_rect(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  blit_keyed(e, counted(e, a.count == 0 ? last_image_rect(e) : rect_from_args(e)));
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
