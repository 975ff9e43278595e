#pragma once
// Expressions, from the engine's postfix form back to infix source.

#include <cstdint>
#include <optional>
#include <string>

#include "format/system_names.h"
#include "tools/disasm/disasm_cursor.h"
#include "tools/disasm/disasm_links.h"

namespace velmo::tools::disasm {

struct Constant {
  uint16_t value = 0;
  bool canonical = false;   // in the form the assembler writes for the number
  bool label_form = false;  // in the form the assembler writes for a label
  std::string text;         // the number, or const(..) with its bytes
};

// The system place that stands exactly at this data-space offset, or null.
const format::SystemName* place_at(uint16_t offset);

// A constant in any of its four forms; nullopt when none starts at the cursor.
std::optional<Constant> read_constant(Cursor& c);

// An expression up to and including its terminator 03h, as source: infix when the assembler
// gives the same bytes back from it, else postfix(..). Nullopt when the engine could not read
// it (a byte no expression holds, no terminator, more than 256 operands) or the cursor refuses
// a byte. Its constants are added to `links`, and a constant that `links` names is shown by
// that label.
std::optional<std::string> read_expression(Cursor& c, Links* links = nullptr);

}  // namespace velmo::tools::disasm
