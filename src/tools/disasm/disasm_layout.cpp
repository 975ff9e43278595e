#include "tools/disasm/disasm_layout.h"

#include "format/script_header.h"
#include "tools/disasm/disasm_anim.h"
#include "tools/disasm/disasm_block.h"
#include "tools/disasm/disasm_data.h"

namespace velmo::tools::disasm {

namespace {

// Bytes no item holds, [begin, end): before a fixed item its zeros are those `.org` writes.
void gap(Context& ctx, size_t begin, size_t end, bool fixed, size_t code_offset) {
  if (begin >= end) return;
  size_t data_end = end;
  if (fixed) {
    while (data_end > begin && ctx.bytes[data_end - 1] == 0) --data_end;
  }
  if (data_end > begin) {
    const bool before_code = begin < code_offset;
    ctx.out.warn(begin, before_code ? "the area before the code is shown as data"
                                    : "what follows the end of the code is shown as data");
    // Data before the code may be reached by numbers the code computes: it stays where it is
    // when an item before it changes.
    if (before_code && begin > format::script_header_size) {
      ctx.out.line(0, "; data that no statement names; it keeps its offset");
      ctx.out.line(0, ".org " + hex_word(static_cast<uint16_t>(begin)));
    }
    ctx.out.byte_rows(0, ctx.bytes.subspan(begin, data_end - begin));
  }
  if (data_end < end) ctx.out.line(0, ".org " + hex_word(static_cast<uint16_t>(end)));
}

void label(Context& ctx, size_t p) {
  if (const auto l = ctx.links.labels.find(p); l != ctx.links.labels.end()) {
    ctx.out.line(0, l->second + ":");
  }
}

void item(Context& ctx, const Item& i) {
  const std::span<const uint8_t> bytes = ctx.bytes.subspan(i.begin, i.end - i.begin);
  switch (i.role) {
    case Role::none:
    case Role::text:
      outermost_block(ctx, i.begin);
      return;
    case Role::block:
      lone_block(ctx, i.begin, i.end - 1);
      return;
    case Role::table:
      label(ctx, i.begin);
      hit_table_lines(ctx.out, bytes);
      return;
    case Role::name:
      label(ctx, i.begin);
      name_line(ctx.out, bytes);
      return;
    case Role::anim:
      label(ctx, i.begin);
      if (const std::optional<std::vector<std::string>> lines = anim_lines(bytes)) {
        for (const std::string& line : *lines) ctx.out.line(0, line);
      } else {
        ctx.out.byte_rows(0, bytes);
      }
      return;
    case Role::data:
      label(ctx, i.begin);
      ctx.out.byte_rows(0, bytes);
      return;
  }
}

}  // namespace

void write_items(Context& ctx, const Survey& s, size_t code_offset) {
  size_t p = format::script_header_size;
  bool code_shown = false;
  for (const auto& [begin, i] : s.items) {
    if (!code_shown && begin >= code_offset) {
      gap(ctx, p, code_offset, s.fixed.count(code_offset) != 0, code_offset);
      p = code_offset;
      ctx.out.line(0, ".code");
      code_shown = true;
    }
    gap(ctx, p, begin, s.fixed.count(begin) != 0, code_offset);
    item(ctx, i);
    p = i.end;
  }
  gap(ctx, p, ctx.bytes.size(), false, code_offset);
}

}  // namespace velmo::tools::disasm
