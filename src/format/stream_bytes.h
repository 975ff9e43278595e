#pragma once
// The bytes of the statement stream that mean something by themselves: block structure,
// separators, the expression bytes and the text bytes. Blocks are found by counting 01h and 00h,
// which is why no operand byte inside a block may take those two values.

#include <cstdint>

#include "format/constant.h"
#include "format/operators.h"

namespace velmo::format {

// Statement positions and argument lists.
inline constexpr uint8_t block_end = 0x00;
inline constexpr uint8_t block_start = 0x01;
// Ends a block at a statement position; also separates arguments, values and IF's parts.
inline constexpr uint8_t separator = 0x02;
inline constexpr uint8_t expression_end = 0x03;
inline constexpr uint8_t extended_prefix = 0x04;  // 04 s: extended statement s
inline constexpr uint8_t text_run = 0x06;         // one-byte characters up to the next 06h
// After IF's separator: an else-if part follows (IF's own statement code).
inline constexpr uint8_t else_if_mark = 0x0F;
// In a menu item list: the item's condition follows.
inline constexpr uint8_t item_condition_mark = 0x0F;

// Expressions: variables. 40h is @, 41h to 5Ah are A to Z.
inline constexpr uint8_t variable_at = 0x40;
inline constexpr uint8_t first_letter_variable = 0x41;
inline constexpr uint8_t last_variable = 0x5A;
// LET's variable byte 5Bh + k names system word k.
inline constexpr uint8_t first_system_word_variable = 0x5B;

inline constexpr bool is_variable_byte(uint8_t b) {
  return b >= variable_at && b <= last_variable;
}
inline constexpr uint8_t letter_variable(char letter) {
  return static_cast<uint8_t>(first_letter_variable + (letter - 'A'));
}
inline constexpr uint8_t system_word_variable(int k) {
  return static_cast<uint8_t>(first_system_word_variable + k);
}

// The first byte of an expression: a constant, an operator or a variable. Operators, small
// constants and variables lie next to each other, 20h to 5Ah.
inline constexpr bool starts_expression(uint8_t b) {
  return (b >= constant_6_bits && b <= constant_16_bits) ||
         (b >= first_operator && b <= last_variable);
}
static_assert(last_operator + 1 == first_small_constant && last_small_constant + 1 == variable_at);

// Text: 60h to 7Fh are the lead bytes 80h to 9Fh of a two-byte character whose trail byte
// follows; 80h and up are one-byte dictionary codes (or, in raw mode, lead bytes).
inline constexpr uint8_t first_compact_lead = 0x60;
inline constexpr uint8_t last_compact_lead = 0x7F;
inline constexpr uint8_t compact_lead_shift = 0x20;  // added to give the real lead byte
inline constexpr uint8_t first_dictionary_byte = 0x80;

inline constexpr bool is_compact_lead(uint8_t b) {
  return b >= first_compact_lead && b <= last_compact_lead;
}
inline constexpr bool starts_text(uint8_t b) {
  return b == text_run || b >= first_compact_lead;
}
inline constexpr uint16_t compact_character(uint8_t lead, uint8_t trail) {
  return static_cast<uint16_t>((lead + compact_lead_shift) << 8 | trail);
}
// The compact form's first byte for a character whose lead byte lies in 80h to 9Fh.
inline constexpr bool has_compact_form(uint16_t code) {
  const unsigned lead = code >> 8;
  return lead >= first_compact_lead + compact_lead_shift &&
         lead <= last_compact_lead + compact_lead_shift;
}
inline constexpr uint8_t compact_lead(uint16_t code) {
  return static_cast<uint8_t>((code >> 8) - compact_lead_shift);
}
inline constexpr uint8_t dictionary_byte(int entry) {
  return static_cast<uint8_t>(first_dictionary_byte + entry);
}

// The full-width percent sign: breaks the line instead of being drawn.
inline constexpr uint16_t new_line_code = 0x8193;

}  // namespace velmo::format
