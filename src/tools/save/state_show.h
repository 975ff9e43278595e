#pragma once
// `velmo save show`: a state block for people (every field by name, the flags that are set and
// the variables that are not 0, the colours) and as JSON for scripts.

#include <iosfwd>

#include "tools/save/state_values.h"

namespace velmo::tools::save {

void show_text(Block b, std::ostream& out);

// One object, a key per field in block order, the same keys for every block: flags as an array
// of all 1,024, vars as an object of all 27, colours as {"word", "rgb"}, page-table entries as
// {"segment", "word"}, other byte fields as arrays of numbers, texts as strings (each byte as
// the code point of its value).
void show_json(Block b, std::ostream& out);

}  // namespace velmo::tools::save
