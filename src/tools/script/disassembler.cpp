#include "tools/script/disassembler.h"

namespace velmo::tools {

DisassemblyResult disassemble(std::span<const uint8_t>) {
  return {"", {{0, "not built yet"}}};
}

}  // namespace velmo::tools
