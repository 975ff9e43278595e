#include "engine/statements/arguments.h"

#include "engine/script/expression.h"
#include "engine/script/text_run.h"
#include "engine/statements/interpreter.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

ArgsRead read_args(Engine& e, uint16_t position) {
  for (int i = 0; i < layout::max_args; ++i)
    e.ds.set_byte(static_cast<uint16_t>(layout::arg_kind + i), 0);
  uint16_t count = 0;
  e.ds.set_word(layout::arg_count, 0);
  for (;;) {
    const uint8_t b = e.ds.byte(position);
    ArgKind kind = ArgKind::none;
    uint16_t value = position;
    if (b == format::text_run) {
      kind = ArgKind::text;
      position = skip_text_run(e, position);
    } else if (b == format::block_start) {
      kind = ArgKind::block;
      position = skip_block(e, position);
    } else if (format::starts_expression(b)) {
      kind = ArgKind::number;
      const Evaluated v = eval_expr(e, position);
      value = v.value;
      position = v.position;
    } else {
      break;
    }
    // The list has room for 15; a further argument is read over and dropped.
    if (count < layout::max_args) {
      e.ds.set_byte(static_cast<uint16_t>(layout::arg_kind + count), static_cast<uint8_t>(kind));
      e.ds.set_word(static_cast<uint16_t>(layout::arg_value + 2 * count), value);
      e.ds.set_word(layout::arg_count, ++count);
    }
    if (e.ds.byte(position) != format::separator) break;
    ++position;
  }
  if (e.trace != nullptr) [[unlikely]]
    e.trace->arguments(e);
  return {arg_value(e, 0), count, position};
}

}  // namespace velmo::engine
