#pragma once
// One script handing over to another: CHAIN, CALL_SCRIPT and the restart that CHAIN and the
// full state load end in; the hot-key bindings and QUERY.

#include "engine/engine.h"

namespace velmo::engine {

// Thrown once a new script is in place: every run in progress is left, and run_top_block runs
// the outermost block again from the new script's first statement.
struct ScriptRestart {};

// What CHAIN and the full load do once script_name names the new script: load it, reset the
// animation slots, drop the hot-key bindings and every CALL_SCRIPT caller, and restart.
[[noreturn]] void restart_with_current_script(Engine& e);

}  // namespace velmo::engine
