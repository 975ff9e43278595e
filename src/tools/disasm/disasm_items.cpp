#include "tools/disasm/disasm_items.h"

#include <utility>

#include "format/stream_bytes.h"
#include "tools/disasm/disasm_expression.h"

namespace velmo::tools::disasm {

std::optional<std::vector<std::string>> item_list(Context& ctx, BlockSpan block) {
  const std::span<const uint8_t> bytes = ctx.bytes;
  std::vector<std::string> lines;
  // Each item starts after the block's 01h or after a separator 02h.
  for (size_t p = block.begin;;) {
    std::string line = lines.empty() ? "" : "|";
    Cursor c{bytes, p, block.end, true};
    if (c.peek() == format::item_condition_mark) {
      c.take();
      const std::optional<std::string> condition = read_expression(c, &ctx.links);
      if (!condition) return std::nullopt;
      line += (line.empty() ? "[" : " [") + *condition + "]";
    }
    // The item's text runs up to the next 02h or 00h, as the engine finds it.
    size_t stop = c.pos;
    while (stop < block.end && bytes[stop] != format::block_end && bytes[stop] != format::separator)
      ++stop;
    Cursor text{bytes, c.pos, stop, true};
    while (text.pos < stop) {
      const std::optional<TextItem> t = read_text_item(text, ctx.dictionary, ctx.characters);
      if (!t) return std::nullopt;
      if (!line.empty()) line += ' ';
      line += t->text;
      // A `.byte` row ends its line; the item goes on on the next.
      if (!t->literal && text.pos < stop) lines.push_back(std::exchange(line, ""));
    }
    lines.push_back(std::move(line));
    if (stop == block.end) return lines;
    p = stop + 1;
  }
}

}  // namespace velmo::tools::disasm
