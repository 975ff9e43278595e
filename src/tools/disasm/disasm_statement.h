#pragma once
// One statement (or text item, or nested block) at a statement position, read as the engine
// reads it, and the shape of its source: text and the blocks it holds, whose items are shown
// later, once the statement is known to be showable.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_cursor.h"

namespace velmo::tools::disasm {

struct Segment {
  enum class Kind { text, block, items };
  Kind kind = Kind::text;
  std::string text;                // Kind::text
  BlockSpan block{};               // Kind::block
  std::vector<std::string> items;  // Kind::items: one line for each item of the list
};

struct Scanned {
  enum class Status {
    shown,       // the shape shows it
    continues,   // not showable, but the engine goes on at `end`
    unreadable,  // the engine cannot read it, or it runs past the block
  };
  Status status = Status::unreadable;
  std::vector<Segment> shape;
  size_t end = 0;
  std::string why;                 // for the warning, when not shown
  std::vector<std::string> notes;  // comments for the line before it
  // The engine reads a 02h that follows as part of this statement (an IF), so the assembler
  // takes no STOP directly after it.
  bool reads_on_separator = false;
};

// The cursor's limit is the end of the enclosing block (or of the file at the outermost level);
// the bytes 00h and 02h, which end blocks, are the caller's.
Scanned scan_statement(Cursor c, Context& ctx);

}  // namespace velmo::tools::disasm
