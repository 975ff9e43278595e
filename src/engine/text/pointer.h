#pragma once
// The engine's own mouse pointer: its position in the state block follows the mouse driver at
// the start of every interpreter turn.

#include "engine/engine.h"

namespace velmo::engine {

void track_pointer(Engine& e);

}  // namespace velmo::engine
