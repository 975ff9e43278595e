#include "tools/disasm/disasm_writer.h"

namespace velmo::tools::disasm {

namespace {

constexpr char digits[] = "0123456789ABCDEF";
constexpr size_t bytes_per_row = 16;

}  // namespace

std::string hex_digits(uint8_t b) {
  return {digits[b >> 4], digits[b & 15]};
}

std::string hex_byte(uint8_t b) {
  return "0x" + hex_digits(b);
}

std::string hex_word(uint16_t w) {
  return "0x" + hex_digits(static_cast<uint8_t>(w >> 8)) + hex_digits(static_cast<uint8_t>(w));
}

void Output::line(int depth, std::string_view text) {
  if (!text.empty()) source.append(static_cast<size_t>(depth) * 2, ' ');
  source.append(text);
  source.push_back('\n');
}

void Output::warn(size_t offset, std::string message) {
  warnings.push_back({static_cast<uint32_t>(offset), std::move(message)});
}

void Output::byte_rows(int depth, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); i += bytes_per_row) {
    std::string row = ".byte ";
    for (size_t k = i; k < bytes.size() && k < i + bytes_per_row; ++k) {
      if (k > i) row += ", ";
      row += hex_byte(bytes[k]);
    }
    line(depth, row);
  }
}

}  // namespace velmo::tools::disasm
