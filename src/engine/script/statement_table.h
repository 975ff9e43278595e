#pragma once
// The statement tables of the compiled script format: one entry per statement code with its
// mnemonic and the shape of its operands. The interpreter's dispatch, the assembler and the
// disassembler all read these tables, so execution and the tools cannot drift apart. This file
// is format code only: it knows nothing of the interpreter.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmo::engine {

// The operand layout that follows a statement's code bytes.
enum class Operands : uint8_t {
  none,             // nothing
  args,             // an argument list (read_args)
  flag_values,      // a constant index, then a value list (SET_FLAGS)
  expr_values,      // an expression index, then a value list (SET_FLAGS_AT)
  var_expr,         // a variable byte, then one expression (LET)
  var_expr_values,  // a variable byte, an expression index, a value list (WORD_STORE, BYTE_STORE)
  if_chain,         // condition, block, else-if parts, else part (IF)
  while_loop,       // an unread byte, a condition, the body block (WHILE)
};

struct StatementInfo {
  uint8_t code;  // 0x0A to 0x1A, or the byte after 0x04 (0x10 to 0x25)
  bool extended;
  std::string_view mnemonic;
  Operands operands;
  // How the arguments are written, for the tools' messages and documentation.
  std::string_view arguments;
};

inline constexpr uint8_t first_statement_code = 0x0A;
inline constexpr uint8_t first_short_extended = 0x1B;  // 0x1B to 0x1F: 04 10 to 04 14
inline constexpr int short_extended_count = 5;
inline constexpr uint8_t first_extended_code = 0x10;
inline constexpr uint8_t last_extended_code = 0x25;

inline constexpr std::array<StatementInfo, 17> statements{{
    {0x0A, false, "SET_FLAGS", Operands::flag_values, "index, value..."},
    {0x0B, false, "SET_FLAGS_AT", Operands::expr_values, "index, value..."},
    {0x0C, false, "LET", Operands::var_expr, "variable = value"},
    {0x0D, false, "WORD_STORE", Operands::var_expr_values, "variable[index] = value..."},
    {0x0E, false, "BYTE_STORE", Operands::var_expr_values, "variable[index] = value..."},
    {0x0F, false, "IF", Operands::if_chain, "condition {...} ELSE IF condition {...} ELSE {...}"},
    {0x10, false, "ANIM_START", Operands::args, "n"},
    {0x11, false, "WAIT_CLEAR", Operands::args, "[n]"},
    {0x12, false, "DEFPROC", Operands::args, "n, {block} or offset"},
    {0x13, false, "CALLPROC", Operands::args, "n"},
    {0x14, false, "TEXT_AT", Operands::args, "offset"},
    {0x15, false, "PRINT_NUMBER", Operands::args, "value"},
    {0x16, false, "WAIT", Operands::args, "[ticks]"},
    {0x17, false, "CLEAR_WINDOW", Operands::args, "[background]"},
    {0x18, false, "SET_COLOUR", Operands::args, "colour"},
    {0x19, false, "QUERY", Operands::args, "n"},
    {0x1A, false, "ANIM", Operands::args, "sub-command, slot, a, b"},
}};

inline constexpr std::array<StatementInfo, 22> ext_statements{{
    {0x10, true, "WHILE", Operands::while_loop, "condition {body}"},
    {0x11, true, "CONTINUE", Operands::none, ""},
    {0x12, true, "BREAK", Operands::none, ""},
    {0x13, true, "MENU_LOOP", Operands::args, "items {...}, {block} or n"},
    {0x14, true, "MENU_ITEMS", Operands::args, "mode"},
    {0x15, true, "POINTER", Operands::args, "mode[, x, y]"},
    {0x16, true, "PALETTE", Operands::args, "mode[, fill]"},
    {0x17, true, "FILL_BOX", Operands::args, "x1, y1, x2, y2"},
    {0x18, true, "INVERT_BOX", Operands::args, "x1, y1, x2, y2"},
    {0x19, true, "COPY_RECT", Operands::args, "rectangle and pages"},
    {0x1A, true, "SWAP_RECT", Operands::args, "rectangle and pages"},
    {0x1B, true, "KEYED_RECT", Operands::args, "rectangle, pages and key colour"},
    {0x1C, true, "LOAD_DATA", Operands::args, "name, offset"},
    {0x1D, true, "LOAD_IMAGE", Operands::args, "name"},
    {0x1E, true, "CHAIN", Operands::args, "name"},
    {0x1F, true, "CALL_SCRIPT", Operands::args, "name"},
    {0x20, true, "SET_HOTKEY", Operands::args, "n, {block} or 0"},
    {0x21, true, "SAVE_LOAD", Operands::args, "sub-command, slot"},
    {0x22, true, "SET_ARCHIVE", Operands::args, "slot, archive"},
    {0x23, true, "HIT_TEST", Operands::args, "table, x, y"},
    {0x24, true, "MUSIC", Operands::args, "sub-command, value"},
    {0x25, true, "TRANSITION", Operands::args, "effect arguments"},
}};

inline std::span<const StatementInfo, 17> statement_table() {
  return statements;
}
inline std::span<const StatementInfo, 22> ext_statement_table() {
  return ext_statements;
}

// The entry for a one-byte code (0x0A to 0x1F), or null.
inline const StatementInfo* statement_for_byte(uint8_t b) {
  if (b < first_statement_code) return nullptr;
  if (b < first_short_extended) return &statements[b - first_statement_code];
  if (b < first_short_extended + short_extended_count) {
    return &ext_statements[b - first_short_extended];
  }
  return nullptr;
}

// The entry for 04 s, or null.
inline const StatementInfo* extended_statement(uint8_t s) {
  if (s < first_extended_code || s > last_extended_code) return nullptr;
  return &ext_statements[s - first_extended_code];
}

constexpr bool has_statement(std::string_view mnemonic) {
  for (const StatementInfo& s : statements) {
    if (s.mnemonic == mnemonic) return true;
  }
  for (const StatementInfo& s : ext_statements) {
    if (s.mnemonic == mnemonic) return true;
  }
  return false;
}

// The entry of a mnemonic, or null.
constexpr const StatementInfo* statement_named(std::string_view mnemonic) {
  for (const StatementInfo& s : statements) {
    if (s.mnemonic == mnemonic) return &s;
  }
  for (const StatementInfo& s : ext_statements) {
    if (s.mnemonic == mnemonic) return &s;
  }
  return nullptr;
}

}  // namespace velmo::engine
