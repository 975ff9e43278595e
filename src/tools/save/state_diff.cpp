#include "tools/save/state_diff.h"

#include "common/message_text.h"

namespace velmo::tools::save {

namespace {

using format::FieldKind;
using format::StateField;

constexpr size_t run_max = 16;

// Differing bytes that follow one another: "user_area[18..20]: 0x00 0x00 0x00 -> 0x41 0x42 0x43".
void diff_bytes(Block a, Block b, const StateField& f, std::vector<std::string>& lines) {
  const std::span<const uint8_t> x = field_bytes(a, f);
  const std::span<const uint8_t> y = field_bytes(b, f);
  size_t i = 0;
  while (i < x.size()) {
    if (x[i] == y[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < x.size() && end - i < run_max && x[end] != y[end]) ++end;
    std::string line = std::string(f.name) + "[" + std::to_string(i);
    if (end - i > 1) line += ".." + std::to_string(end - 1);
    line += "]: " + hex_bytes(x.subspan(i, end - i)) + " -> " + hex_bytes(y.subspan(i, end - i));
    lines.push_back(line);
    i = end;
  }
}

}  // namespace

std::vector<std::string> diff_lines(Block a, Block b) {
  std::vector<std::string> lines;
  for (const StateField& f : format::state::fields) {
    if (f.kind == FieldKind::bytes) {
      diff_bytes(a, b, f, lines);
      continue;
    }
    const std::vector<Item> x = field_items(a, f);
    const std::vector<Item> y = field_items(b, f);
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].raw != y[i].raw)
        lines.push_back(x[i].name + ": " + x[i].value + " -> " + y[i].value);
    }
  }
  return lines;
}

}  // namespace velmo::tools::save
