#include "engine/script/text_run.h"

#include "format/stream_bytes.h"

namespace velmo::engine {

uint16_t skip_text_run(Engine& e, uint16_t position) {
  // The opening byte closes the run at the latest after one trip round the segment.
  uint16_t p = static_cast<uint16_t>(position + 1);
  while (e.ds.byte(p) != format::text_run) p = static_cast<uint16_t>(p + 1);
  return static_cast<uint16_t>(p + 1);
}

}  // namespace velmo::engine
