#pragma once
// A load goes on from the place a snapshot holds (engine/place.h): each level, given its
// record, pushes it again, enters its child at the recorded place and then carries on as the
// level always does. Nothing the levels did before the snapshot is done again: the statement's
// arguments were read, the text drawn, the procedure started; the machine's state holds it all.

#include "engine/engine.h"
#include "engine/place.h"
#include "engine/script/completion.h"

namespace velmo::engine {

// The levels, each entered at its record.
BlockResult resume_block(Engine& e);
// A wait of the kinds ticks, key_wait, fade or play.
void resume_wait(Engine& e);
StatementResult resume_statement(Engine& e, const Place& place);

// Those of the statements (the waits' are beside them: animation.h, palette.h, text_flow.h).
StatementResult resume_if(Engine& e, const Place& place);
StatementResult resume_while(Engine& e, const Place& place);
StatementResult resume_menu(Engine& e, const Place& place);
StatementResult resume_call_script(Engine& e, const Place& place);
StatementResult resume_wait_clear(Engine& e, const Place& place);

// The whole run from the place, as startup's run_top_block would have gone on.
void resume_top_block(Engine& e);

}  // namespace velmo::engine
