// The animation statements: start a slot with its colour, wait and clear with a stop request,
// and the general slot control.
#include "engine/graphics/animation.h"
#include "engine/statements/arguments.h"
#include "engine/statements/resume.h"
#include "engine/statements/statements.h"
#include "engine/text/text_flow.h"

namespace velmo::engine {

StatementResult stmt_anim_start(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // Without its argument the slot is whatever the first argument place holds.
  anim_start(e, arg_value(e, 0));
  return StatementResult::next(a.position);
}

namespace {

// What WAIT_CLEAR does once its key has come.
StatementResult clear_after_key(Engine& e, const Place& p) {
  clear_text_window(e);
  anim_control(e, static_cast<uint16_t>(AnimCommand::stop_all_at_yield), 0, 0, 0);
  if (p.b != 0) anim_start(e, p.c);
  return StatementResult::next(p.a);
}

}  // namespace

StatementResult stmt_wait_clear(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  const Place place{PlaceKind::wait_clear, a.position, a.count, a.first_value, 0};
  {
    const PlaceGuard level(e.place, place);
    wait_key(e);
  }
  return clear_after_key(e, place);
}

StatementResult resume_wait_clear(Engine& e, const Place& p) {
  {
    const PlaceGuard level(e.place, p);
    resume_wait(e);
  }
  return clear_after_key(e, p);
}

StatementResult stmt_anim(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // Missing arguments are what the argument places held before.
  const PlaceGuard level(e.place, {PlaceKind::then_wait, a.position, 0, 0, 0});
  anim_control(e, arg_value(e, 0), arg_value(e, 1), arg_value(e, 2), arg_value(e, 3));
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
