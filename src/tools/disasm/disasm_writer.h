#pragma once
// Where the disassembler's source lines and warnings collect, and the small formatting helpers
// every part of it shares.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/disasm/disassembler.h"

namespace velmo::tools::disasm {

// "0x4A"
std::string hex_byte(uint8_t b);
// "0x81A0"
std::string hex_word(uint16_t w);
// "4A" (the two digits that postfix(..) and const(..) take)
std::string hex_digits(uint8_t b);

struct Output {
  std::string source;
  std::vector<DisassemblyWarning> warnings;

  // One line, two spaces of indent for each block level.
  void line(int depth, std::string_view text);
  void warn(size_t offset, std::string message);
  // `.byte` rows of at most 16 values.
  void byte_rows(int depth, std::span<const uint8_t> bytes);
};

}  // namespace velmo::tools::disasm
