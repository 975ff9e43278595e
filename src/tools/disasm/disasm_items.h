#pragma once
// The block argument of MENU_LOOP as a list of menu items, when it reads as one.

#include <optional>
#include <string>
#include <vector>

#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_cursor.h"

namespace velmo::tools::disasm {

// One source line for each item (`[condition] "text"`, the later ones led by `| `); nullopt
// when the block is no item list.
std::optional<std::vector<std::string>> item_list(Context& ctx, BlockSpan block);

}  // namespace velmo::tools::disasm
