#include "engine/statements/resume.h"

#include "engine/graphics/animation.h"
#include "engine/graphics/palette.h"
#include "engine/resources/file_loading.h"
#include "engine/statements/chaining.h"
#include "engine/statements/interpreter.h"
#include "engine/text/text_flow.h"

namespace velmo::engine {

void resume_wait(Engine& e) {
  const Place p = take_place(e);
  switch (p.kind) {
    case PlaceKind::ticks:
      return resume_wait_ticks(e, p);
    case PlaceKind::key_wait:
      return resume_key_wait(e, p);
    case PlaceKind::fade:
      return resume_fade(e, p);
    case PlaceKind::play:
      return resume_play(e, p);
    default:
      script_fault(e, 0, "the snapshot's place does not fit its levels");
  }
}

StatementResult resume_statement(Engine& e, const Place& p) {
  switch (p.kind) {
    case PlaceKind::then_block:
    case PlaceKind::procedure: {
      const PlaceGuard level(e.place, p);
      resume_block(e);
      return StatementResult::next(p.a);
    }
    case PlaceKind::then_wait: {
      const PlaceGuard level(e.place, p);
      resume_wait(e);
      return StatementResult::next(p.a);
    }
    case PlaceKind::if_then:
      return resume_if(e, p);
    case PlaceKind::while_body:
      return resume_while(e, p);
    case PlaceKind::menu:
      return resume_menu(e, p);
    case PlaceKind::call_script:
      return resume_call_script(e, p);
    case PlaceKind::wait_clear:
      return resume_wait_clear(e, p);
    default:
      script_fault(e, 0, "the snapshot's place does not fit its levels");
  }
}

void resume_top_block(Engine& e) {
  // The levels count themselves again as they are entered; the polls' cache is found again.
  e.depth = 0;
  e.quiet = QuietInput{};
  if (!e.place.resuming()) script_fault(e, 0, "the snapshot holds no place to go on from");
  try {
    resume_block(e);
  } catch (const ScriptRestart&) {
    run_top_block(e, first_statement(e));
  }
}

}  // namespace velmo::engine
