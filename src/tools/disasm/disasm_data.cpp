#include "tools/disasm/disasm_data.h"

#include <string>

#include "tools/disasm/disasm_cursor.h"

namespace velmo::tools::disasm {

namespace {

constexpr size_t rect_size = 10;
constexpr uint16_t table_end_code = 0xFFFF;

uint16_t word_at(std::span<const uint8_t> bytes, size_t p) {
  return static_cast<uint16_t>(bytes[p] | bytes[p + 1] << 8);
}

bool name_character(uint8_t b) {
  return b >= 0x20 && b <= 0x7E && b != '"' && b != '\\';
}

}  // namespace

size_t hit_table_end(std::span<const uint8_t> bytes, size_t begin, size_t limit) {
  for (size_t p = begin; p + 2 <= limit && p + 2 <= bytes.size(); p += rect_size) {
    if (word_at(bytes, p) == table_end_code) return p + 2;
    if (p + rect_size > limit) return no_end;
  }
  return no_end;
}

size_t name_end(std::span<const uint8_t> bytes, size_t begin) {
  for (size_t p = begin; p < bytes.size(); ++p) {
    if (bytes[p] == 0) return p > begin ? p + 1 : no_end;
    if (!name_character(bytes[p])) return no_end;
  }
  return no_end;
}

void hit_table_lines(Output& out, std::span<const uint8_t> table) {
  for (size_t p = 0; p + 2 < table.size(); p += rect_size) {
    std::string line = ".hitrect ";
    for (size_t w = 0; w < 5; ++w) {
      if (w > 0) line += ", ";
      line += std::to_string(word_at(table, p + 2 * w));
    }
    out.line(0, line);
  }
  out.line(0, ".hitend");
}

void name_line(Output& out, std::span<const uint8_t> name) {
  std::string line = ".sjisz \"";
  for (size_t i = 0; i + 1 < name.size(); ++i) line += static_cast<char>(name[i]);
  out.line(0, line + "\"");
}

}  // namespace velmo::tools::disasm
