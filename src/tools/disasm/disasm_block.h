#pragma once
// Walking blocks: their items as statements where the engine reads statements, as data where
// it does not.

#include <cstddef>

#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_cursor.h"

namespace velmo::tools::disasm {

// The items of a nested block at `depth` (1 for one inside the outermost block).
void block_items(Context& ctx, BlockSpan block, int depth);

// The outermost block from `start` to its END or STOP (also a text that TEXT_AT runs); returns
// the offset after it.
size_t outermost_block(Context& ctx, size_t start);

// A block that stands alone at the outermost level, from its 01h at `open` to its 00h at
// `close` (one that a procedure or hot key is given by offset).
void lone_block(Context& ctx, size_t open, size_t close);

}  // namespace velmo::tools::disasm
