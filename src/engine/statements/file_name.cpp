#include "engine/statements/file_name.h"

#include "engine/statements/arguments.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

void take_file_name(Engine& e, uint16_t buffer) {
  const ArgKind kind = arg_kind(e, 0);
  uint16_t from = arg_value(e, 0);
  uint8_t stop = 0x00;
  if (kind == ArgKind::text) {
    from = static_cast<uint16_t>(from + 1);  // past the opening 0x06
    stop = format::text_run;
  } else if (kind != ArgKind::number) {
    e.ds.set_byte(buffer, 0);
    return;
  }
  // Bounded by the buffer: a longer name would run over the engine variables behind it.
  e.ds.copy_string(buffer, from, max_file_name, stop);
}

}  // namespace velmo::engine
