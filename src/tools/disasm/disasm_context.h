#pragma once
// What the parts of one disassembly share: the bytes, the dictionary and the output.

#include <cstdint>
#include <span>

#include "tools/disasm/disasm_text.h"
#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

struct Context {
  std::span<const uint8_t> bytes;
  Dictionary dictionary;
  CharacterCache characters;
  Output out;
};

}  // namespace velmo::tools::disasm
