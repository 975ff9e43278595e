#pragma once
// Text as the disassembler shows it: text items at statement level (one-byte runs, two-byte
// characters, dictionary bytes) and the Shift-JIS strings of text arguments.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/script_header.h"
#include "tools/disasm/disasm_cursor.h"

namespace velmo::tools::disasm {

// Conversions of two-byte codes, remembered: the converter is slow to set up for each code.
struct CharacterCache {
  std::unordered_map<uint16_t, std::optional<char32_t>> known;

  // The character of a two-byte Shift-JIS code when the assembler writes that character as
  // exactly this code again; nullopt otherwise.
  std::optional<char32_t> two_byte(uint16_t code);
};

struct Dictionary {
  std::array<uint16_t, format::dictionary_entries> codes{};

  // The bytes the assembler writes for a two-byte character by default; nullopt when it would
  // take a new dictionary entry for it.
  std::optional<std::vector<uint8_t>> default_form(uint16_t code) const;
};

Dictionary read_dictionary(std::span<const uint8_t> header);

// One source item of text at the cursor: a string literal (a one-byte run, or the two-byte
// characters that follow one another in their default forms) or `.byte` for one two-byte
// character in another form. Nullopt when no text starts here or the cursor refuses a byte.
struct TextItem {
  std::string text;
  bool literal = true;
};
bool starts_text(int b);
std::optional<TextItem> read_text_item(Cursor& c, const Dictionary& dictionary,
                                       CharacterCache& characters);

// The bytes of a text argument as a string literal that converts back to exactly them.
std::string text_argument_literal(std::span<const uint8_t> bytes, CharacterCache& characters);

}  // namespace velmo::tools::disasm
