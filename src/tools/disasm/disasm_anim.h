#pragma once
// An animation data block as `.anim { ... }`: its cel descriptors by kind and fields, its
// programs by command.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmo::tools::disasm {

// The lines of the block, from `.anim {` to `}`, indented for their level; nullopt when the
// assembler would not write these bytes for any block (offsets out of order, a descriptor of no
// kind or with bytes no field holds, a program cut short).
std::optional<std::vector<std::string>> anim_lines(std::span<const uint8_t> block);

}  // namespace velmo::tools::disasm
