#include "tools/disasm/disasm_anim.h"

#include <array>

#include "format/cel_program.h"
#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

namespace {

using format::CelKindLayout;
using format::DescriptorField;
using format::FieldForm;
using Descriptor = std::array<uint8_t, format::cel_descriptor_size>;

uint16_t word_at(std::span<const uint8_t> b, size_t p) {
  return static_cast<uint16_t>(b[p] | b[p + 1] << 8);
}

void put_word(Descriptor& d, size_t at, unsigned v) {
  d[at] = static_cast<uint8_t>(v);
  d[at + 1] = static_cast<uint8_t>(v >> 8);
}

const CelKindLayout* kind_of(uint8_t byte0) {
  for (const CelKindLayout& k : format::cel_kinds) {
    if (static_cast<uint8_t>(k.kind) == format::cel_kind_of(byte0)) return &k;
  }
  return nullptr;
}

// One field's source (empty when it is 0, which is what a missing field gives), written into
// `d` as the assembler would write it.
std::string field_text(const DescriptorField& f, std::span<const uint8_t> src, Descriptor& d) {
  unsigned v = 0;
  std::string value;
  switch (f.form) {
    case FieldForm::page_bit:
      v = (src[0] >> f.at) & 1U;
      d[0] = static_cast<uint8_t>(d[0] | v << f.at);
      break;
    case FieldForm::nibble:
      v = src[0] & 15U;
      d[0] = static_cast<uint8_t>(d[0] | v);
      break;
    case FieldForm::byte:
      v = src[f.at];
      d[f.at] = src[f.at];
      break;
    case FieldForm::word:
      v = word_at(src, f.at);
      put_word(d, f.at, v);
      break;
    case FieldForm::words16:
      for (size_t i = 0; i < 16; ++i) {
        const uint16_t c = word_at(src, f.at + 2 * i);
        put_word(d, f.at + 2 * i, c);
        v |= c;
        value += (i > 0 ? ", " : "") + hex_word(c);
      }
      break;
  }
  if (v == 0) return "";
  if (value.empty())
    value = f.name == "value" ? hex_word(static_cast<uint16_t>(v)) : std::to_string(v);
  return " " + std::string(f.name) + "=" + value;
}

std::optional<std::string> descriptor_line(std::span<const uint8_t> src) {
  const CelKindLayout* kind = kind_of(src[0]);
  if (kind == nullptr) return std::nullopt;
  Descriptor d{};
  d[0] = static_cast<uint8_t>(static_cast<unsigned>(kind->kind) << format::cel_kind_shift);
  std::string line = "cel " + std::string(kind->name);
  for (size_t i = 0; i < kind->count; ++i) line += field_text(kind->fields[i], src, d);
  // A byte that no field holds would not come back.
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] != src[i]) return std::nullopt;
  }
  return line;
}

// The commands of one program; false when an operand is missing.
bool program_lines(std::span<const uint8_t> p, std::vector<std::string>& lines) {
  for (size_t i = 0; i < p.size(); ++i) {
    const uint8_t b = p[i];
    if (b == format::cel_end_alt) {
      lines.emplace_back("    END<ff>");
      continue;
    }
    const format::CelCommandInfo* command = nullptr;
    for (const format::CelCommandInfo& c : format::cel_commands) {
      if (static_cast<uint8_t>(c.command) == b) command = &c;
    }
    if (command == nullptr) {
      lines.push_back("    CEL " + std::to_string(format::cel_drawn_descriptor(b)));
      continue;
    }
    std::string line = "    " + std::string(command->name);
    if (command->operand) {
      if (++i == p.size()) return false;
      line += " " + std::to_string(p[i]);
    }
    lines.push_back(line);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> anim_lines(std::span<const uint8_t> block) {
  if (block.empty()) return std::nullopt;
  const size_t n = block[format::anim_program_count_offset];
  const size_t table_end = format::anim_program_offsets + 2 * n;
  if (table_end > block.size()) return std::nullopt;
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; ++i)
    starts.push_back(word_at(block, format::anim_program_offsets + 2 * i));
  starts.push_back(block.size());
  for (size_t i = 0; i < n; ++i) {
    if (starts[i + 1] < starts[i] || starts[i] > block.size()) return std::nullopt;
  }
  const size_t first = n > 0 ? starts.front() : block.size();
  if (first < table_end || (first - table_end) % format::cel_descriptor_size != 0) {
    return std::nullopt;
  }
  std::vector<std::string> lines{".anim {"};
  for (size_t p = table_end; p < first; p += format::cel_descriptor_size) {
    const std::optional<std::string> cel =
        descriptor_line(block.subspan(p, format::cel_descriptor_size));
    if (!cel) return std::nullopt;
    lines.push_back("  " + *cel);
  }
  for (size_t i = 0; i < n; ++i) {
    lines.emplace_back("  program {");
    if (!program_lines(block.subspan(starts[i], starts[i + 1] - starts[i]), lines)) {
      return std::nullopt;
    }
    lines.emplace_back("  }");
  }
  lines.emplace_back("}");
  return lines;
}

}  // namespace velmo::tools::disasm
