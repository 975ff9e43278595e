#pragma once
// The second pass: the items in the order of their offsets, each as what it is, the bytes
// between them as data, and `.org` before an item that must keep its offset.

#include <cstddef>

#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_survey.h"

namespace velmo::tools::disasm {

void write_items(Context& ctx, const Survey& s, size_t code_offset);

}  // namespace velmo::tools::disasm
