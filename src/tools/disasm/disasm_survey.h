#pragma once
// The first pass: the items of a script (its code, and what the code refers to by offset) and
// the places that must stay where they are. A work list starts at code_offset; every offset that
// a statement gives for a block, a text, a table or a name adds the item found there.

#include <cstddef>
#include <map>
#include <set>

#include "tools/disasm/disasm_context.h"

namespace velmo::tools::disasm {

struct Item {
  size_t begin = 0;
  size_t end = 0;
  Role role = Role::none;  // none: the outermost block at code_offset
};

struct Survey {
  std::map<size_t, Item> items;  // by offset, none overlapping another
  std::set<size_t> fixed;        // items that must keep their offset
};

// Fills ctx.links with what the items hold (their constants and line starts); ctx.out is
// scratch and is cleared.
Survey survey(Context& ctx, size_t code_offset);

// The item that holds offset p, or null.
const Item* item_holding(const Survey& s, size_t p);

}  // namespace velmo::tools::disasm
