// The text statements: texts kept in memory, numbers, waits, the window, colours and boxes.
#include "engine/graphics/animation.h"
#include "engine/services/ticks.h"
#include "engine/statements/arguments.h"
#include "engine/statements/interpreter.h"
#include "engine/statements/statements.h"
#include "engine/text/number_text.h"
#include "engine/text/text_flow.h"

namespace velmo::engine {

StatementResult stmt_text_at(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // Always bank 0; the text ends at its 00h or 02h, and a CONTINUE or BREAK in it ends it.
  const PlaceGuard level(e.place, {PlaceKind::then_block, a.position, 0, 0, 0});
  run_block(e, a.first_value);
  return StatementResult::next(a.position);
}

StatementResult stmt_print_number(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  format_number(e, a.first_value, e.ds.byte(layout::sb::number_format));
  const PlaceGuard level(e.place, {PlaceKind::then_block, a.position, 0, 0, 0});
  run_block(e, layout::number_text);
  return StatementResult::next(a.position);
}

StatementResult stmt_wait(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  const PlaceGuard level(e.place, {PlaceKind::then_wait, a.position, 0, 0, 0});
  if (a.count == 0) {
    wait_key(e);
  } else {
    wait_ticks(e, a.first_value);
  }
  return StatementResult::next(a.position);
}

StatementResult stmt_clear_window(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  if (a.count == 0) {
    clear_text_window(e);
  } else {
    const uint16_t colour = e.ds.word(layout::sb::text_colour);
    e.ds.set_word(layout::sb::text_colour, static_cast<uint16_t>(a.first_value * 16));
    clear_text_window(e);
    e.ds.set_word(layout::sb::text_colour, colour);
  }
  return StatementResult::next(a.position);
}

StatementResult stmt_set_colour(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  e.ds.set_word(layout::sb::text_colour, a.first_value);
  return StatementResult::next(a.position);
}

StatementResult stmt_fill_box(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  fill_box(e, arg_value(e, 0), arg_value(e, 1), arg_value(e, 2), arg_value(e, 3));
  return StatementResult::next(a.position);
}

StatementResult stmt_invert_box(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  invert_box(e, arg_value(e, 0), arg_value(e, 1), arg_value(e, 2), arg_value(e, 3));
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
