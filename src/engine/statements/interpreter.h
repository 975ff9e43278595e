#pragma once
// The interpreter loop: one turn per statement or two-byte character, with the housekeeping
// that keeps the pointer, the animations, the deferred reload and the hot keys going.

#include <cstdint>

#include "engine/engine.h"
#include "engine/script/completion.h"

namespace velmo::engine {

BlockResult run_block(Engine& e, uint16_t position);
// Steps over the byte at `position` (a block's 0x01) and runs the block behind it.
BlockResult run_nested_block(Engine& e, uint16_t position);
void run_top_block(Engine& e, uint16_t position);
// The position after the next whole block from `position`.
uint16_t skip_block(Engine& e, uint16_t position);

}  // namespace velmo::engine
