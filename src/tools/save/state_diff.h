#pragma once
// `velmo save diff`: what differs between two state blocks, one line each, by the names that
// `velmo save show` uses: "flag(5): 0 -> 15", "text_x: 0 (0x0000) -> 4 (0x0004)". Runs of
// differing bytes share a line, up to 16 bytes a line. Every byte of the block belongs to a
// field, so no lines means the blocks are the same.

#include <string>
#include <vector>

#include "tools/save/state_values.h"

namespace velmo::tools::save {

std::vector<std::string> diff_lines(Block a, Block b);

}  // namespace velmo::tools::save
