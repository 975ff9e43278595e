#pragma once
// Shift-JIS (the DOS/V code page, 932) from and to UTF-8, for the script tools, by the table
// of sjis_table.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::tools {

// One character of UTF-8 text: its code point and its length in bytes; nullopt for bytes that
// are no UTF-8.
struct Utf8Char {
  char32_t code;
  size_t length;
};
std::optional<Utf8Char> next_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t code);

// The Shift-JIS form of a character: one byte (ASCII, half-width katakana) or two (lead byte
// in the high half); nullopt when it has none.
std::optional<uint16_t> to_sjis(char32_t code);
// The character of a Shift-JIS code (one byte below 100h, else lead and trail byte).
std::optional<char32_t> from_sjis(uint16_t code);

inline bool is_lead_byte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Whole strings; nullopt when a character cannot be converted.
std::optional<std::vector<uint8_t>> utf8_to_sjis(std::string_view text);
std::optional<std::string> sjis_to_utf8(const std::vector<uint8_t>& bytes);

}  // namespace velmo::tools
