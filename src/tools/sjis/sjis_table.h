#pragma once
// The Shift-JIS (code page 932) table: every code the C library's converter knows, both ways,
// taken from it at build time (tools/sjis_table) so that every build, the browser's too,
// converts alike without a converter of its own. The table's source is generated into the
// build tree.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmo::tools::sjis_table {

// No character: U+FFFF is none, so it cannot stand for one.
inline constexpr char16_t none = 0xFFFF;

// Lead bytes 81h-9Fh and E0h-FCh, in order.
inline constexpr size_t lead_count = 60;
inline constexpr size_t lead_index(uint8_t lead) {
  return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u;
}

struct FromUnicode {
  char16_t code;
  uint16_t sjis;  // one byte, or lead byte high
};

// The character of each one-byte code (none for lead bytes and bytes without one).
extern const char16_t one_byte[256];
// The character of each two-byte code, at lead_index(lead) * 256 + trail.
extern const char16_t two_byte[lead_count * 256];
// The code of each character that has one, rising by character. More than one code may show
// the same character; this is the one the converter writes.
std::span<const FromUnicode> from_unicode();
// Characters the converter writes nothing for and passes over (first > last when none).
extern const char32_t ignored_first;
extern const char32_t ignored_last;

}  // namespace velmo::tools::sjis_table
