#pragma once
// What the parts of one disassembly share: the bytes, the dictionary, the output and the links
// between the script's places.

#include <cstdint>
#include <span>

#include "tools/disasm/disasm_links.h"
#include "tools/disasm/disasm_text.h"
#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

struct Context {
  std::span<const uint8_t> bytes;
  Dictionary dictionary;
  CharacterCache characters;
  Output out;
  Links links;
};

}  // namespace velmo::tools::disasm
