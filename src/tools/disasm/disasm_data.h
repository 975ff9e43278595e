#pragma once
// Data items that statements address: tables of hit rectangles and zero-terminated file names,
// found in the bytes and shown by the directives that write them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

// The offset after the end code FFFFh of a table of hit rectangles (five words each) that starts
// at `begin` and ends before `limit`; no_end when none does.
size_t hit_table_end(std::span<const uint8_t> bytes, size_t begin, size_t limit);

// The offset after the zero that ends a file name of printable characters at `begin`; no_end
// when none does.
size_t name_end(std::span<const uint8_t> bytes, size_t begin);

// `.hitrect` lines and the `.hitend`.
void hit_table_lines(Output& out, std::span<const uint8_t> table);
// `.sjisz "NAME"`.
void name_line(Output& out, std::span<const uint8_t> name);

}  // namespace velmo::tools::disasm
