#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// The position after a text run that opens with the 0x06 at `position`.
uint16_t skip_text_run(Engine& e, uint16_t position);

}  // namespace velmo::engine
