#pragma once
// The script disassembler: any bytes to source text that assembles to the same bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmo::tools {

struct DisassemblyWarning {
  uint32_t offset = 0;
  std::string message;
};

struct DisassemblyResult {
  std::string source;
  std::vector<DisassemblyWarning> warnings;
};

DisassemblyResult disassemble(std::span<const uint8_t> bytes);

}  // namespace velmo::tools
