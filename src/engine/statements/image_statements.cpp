#include <algorithm>
#include <vector>

#include "engine/banks.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/pages.h"
#include "engine/resources/archive.h"
#include "engine/resources/file_loading.h"
#include "engine/statements/arguments.h"
#include "engine/statements/file_name.h"
#include "engine/statements/statements.h"
#include "format/packed_image.h"

namespace velmo::engine {

namespace pi = format::packed_image;

StatementResult stmt_load_image(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  anim_reset_all(e);

  const uint16_t segment = bank_segment(e, e.ds.word(layout::sb::bank_select));
  const uint16_t at = e.ds.word(layout::sb::image_load_offset);
  // The stream ends where the file ends; data decoded again end with their segment. So do the
  // data of a name the archives did not give: nothing was read over them.
  uint32_t size = 0x10000u - at;
  if (a.count > 0) {
    take_file_name(e, layout::file_name_buffer);
    const ArchiveRead r =
        load_named(e, {layout::file_name_buffer, layout::data_segment}, {at, segment}, size);
    const uint16_t loaded = e.ds.word(layout::sb::loaded_size);
    if (r.status == ArchiveRead::Status::declined || loaded > 0) {
      size = std::min<uint32_t>(size, loaded);
    }
  }
  std::vector<uint8_t> file(size);
  e.memory().read_block(segment, at, file);

  const pi::Header h = pi::read_header(file);
  e.ds.set_word(layout::sb::image_x, h.byte_column());
  e.ds.set_word(layout::sb::image_y, h.y);
  e.ds.set_word(layout::sb::image_width, h.columns());
  e.ds.set_word(layout::sb::image_height, h.rows());
  if (h.rows() > pi::max_rows) {
    e.warn(position, "the picture is " + std::to_string(h.rows()) + " rows high; at most " +
                         std::to_string(pi::max_rows) + " can be drawn, so it is not drawn");
  }

  const uint16_t page = e.ds.word(layout::sb::active_page);
  std::array<uint16_t, 4> planes{};
  for (int k = 0; k < 4; ++k) planes[static_cast<size_t>(k)] = plane_segment(e, page, k);
  decode_packed_image(e, file, planes);

  if ((e.ds.byte(layout::sb::mode_flags) & format::mode_flag::keep_palette) == 0) {
    for (size_t i = 0; i < pi::colour_count; ++i) {
      e.ds.set_word(static_cast<uint16_t>(layout::sb::palette + 2 * i),
                    pi::palette_word(h.colours[i]));
    }
  }
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
