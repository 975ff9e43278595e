#include "tools/disasm/disasm_labels.h"

#include <string>
#include <string_view>
#include <utility>

#include "format/script_header.h"
#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

namespace {

std::string_view prefix(Role role) {
  switch (role) {
    case Role::block:
      return "block_";
    case Role::text:
      return "text_";
    case Role::table:
      return "table_";
    case Role::name:
      return "name_";
    case Role::anim:
      return "anim_";
    case Role::data:
      return "data_";
    case Role::none:
      break;
  }
  return "at_";
}

std::string offset_digits(size_t p) {
  return hex_word(static_cast<uint16_t>(p)).substr(2);
}

}  // namespace

void give_labels(Context& ctx, Survey& s) {
  Links& links = ctx.links;
  for (const FoundConstant& k : links.constants) {
    const size_t t = k.value;
    if (t < format::script_header_size || t >= ctx.bytes.size()) continue;
    // Up to 4095 the four-byte form is a label's; above, it is also every number's.
    const bool offset = k.role != Role::none || (k.label_form && !k.canonical);
    if (!offset && !k.label_form) continue;
    const auto item = s.items.find(t);
    const bool placed = item != s.items.end() || links.line_starts.count(t) != 0;
    const std::string number = std::to_string(k.value);
    if (!placed) {
      links.notes[k.statement].push_back(
          number +
          (offset ? " is an offset into the script, where no item starts"
                  : " may be an offset into the script") +
          "; kept as a number");
      continue;
    }
    const Role role = item != s.items.end() ? item->second.role : Role::none;
    std::string& label = links.labels[t];
    if (label.empty()) label = std::string(prefix(role)) + offset_digits(t);
    if (k.label_form) {
      links.names[k.at] = label;
      continue;
    }
    // A label takes the four-byte form; this one is shorter, so the item stays in its place.
    std::string note = number + " is the offset of ";
    note += label;
    note += ", kept as a number in its shorter form";
    links.notes[k.statement].push_back(std::move(note));
    if (item != s.items.end()) s.fixed.insert(t);
  }
}

}  // namespace velmo::tools::disasm
