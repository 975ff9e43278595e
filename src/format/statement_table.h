#pragma once
// The statement tables of the compiled script format: one entry per statement code with its
// mnemonic and the shape of its operands. The interpreter's dispatch, the assembler and the
// disassembler all read these tables, so execution and the tools cannot drift apart.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmo::format {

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
  // For an argument list: the arguments the engine's handler reads. It reads the argument
  // places whatever the count, so fewer leave it values of an earlier statement.
  uint8_t min_args = 0;
  uint8_t max_args = 0;
  bool or_none = false;  // no argument at all is a form of its own (KEYED_RECT)
};

inline constexpr uint8_t first_statement_code = 0x0A;
inline constexpr uint8_t last_statement_code = 0x1F;
inline constexpr uint8_t first_short_extended = 0x1B;  // 0x1B to 0x1F: 04 10 to 04 14
inline constexpr int short_extended_count = 5;
inline constexpr uint8_t first_extended_code = 0x10;
inline constexpr uint8_t last_extended_code = 0x25;
// WHILE passes this byte over unread; the assembler writes 02h unless told otherwise.
inline constexpr uint8_t default_while_skip = 0x02;

inline constexpr std::array<StatementInfo, 17> statements{{
    {0x0A, false, "SET_FLAGS", Operands::flag_values},
    {0x0B, false, "SET_FLAGS_AT", Operands::expr_values},
    {0x0C, false, "LET", Operands::var_expr},
    {0x0D, false, "WORD_STORE", Operands::var_expr_values},
    {0x0E, false, "BYTE_STORE", Operands::var_expr_values},
    {0x0F, false, "IF", Operands::if_chain},
    {0x10, false, "ANIM_START", Operands::args, 1, 1},
    {0x11, false, "WAIT_CLEAR", Operands::args, 0, 1},
    {0x12, false, "DEFPROC", Operands::args, 2, 2},
    {0x13, false, "CALLPROC", Operands::args, 1, 1},
    {0x14, false, "TEXT_AT", Operands::args, 1, 1},
    {0x15, false, "PRINT_NUMBER", Operands::args, 1, 1},
    {0x16, false, "WAIT", Operands::args, 0, 1},
    {0x17, false, "CLEAR_WINDOW", Operands::args, 0, 1},
    {0x18, false, "SET_COLOUR", Operands::args, 1, 1},
    {0x19, false, "QUERY", Operands::args, 1, 1},
    {0x1A, false, "ANIM", Operands::args, 1, 4},
}};

inline constexpr std::array<StatementInfo, 22> ext_statements{{
    {0x10, true, "WHILE", Operands::while_loop},
    {0x11, true, "CONTINUE", Operands::none},
    {0x12, true, "BREAK", Operands::none},
    {0x13, true, "MENU_LOOP", Operands::args, 0, 1},
    {0x14, true, "MENU_ITEMS", Operands::args, 0, 1},
    {0x15, true, "POINTER", Operands::args, 1, 3},
    {0x16, true, "PALETTE", Operands::args, 1, 2},
    {0x17, true, "FILL_BOX", Operands::args, 4, 4},
    {0x18, true, "INVERT_BOX", Operands::args, 4, 4},
    {0x19, true, "COPY_RECT", Operands::args, 8, 8},
    {0x1A, true, "SWAP_RECT", Operands::args, 8, 8},
    {0x1B, true, "KEYED_RECT", Operands::args, 8, 8, true},
    {0x1C, true, "LOAD_DATA", Operands::args, 2, 2},
    {0x1D, true, "LOAD_IMAGE", Operands::args, 0, 1},
    {0x1E, true, "CHAIN", Operands::args, 1, 1},
    {0x1F, true, "CALL_SCRIPT", Operands::args, 1, 1},
    {0x20, true, "SET_HOTKEY", Operands::args, 1, 2},
    {0x21, true, "SAVE_LOAD", Operands::args, 2, 2},
    {0x22, true, "SET_ARCHIVE", Operands::args, 2, 2},
    {0x23, true, "HIT_TEST", Operands::args, 3, 3},
    {0x24, true, "MUSIC", Operands::args, 1, 2},
    // The tenth place is not read, but belongs to the statement's written form.
    {0x25, true, "TRANSITION", Operands::args, 9, 10},
}};

inline constexpr uint8_t menu_loop_code = 0x13;  // extended; its first argument is an item list

// The entry for a one-byte code (0x0A to 0x1F), or null.
inline constexpr const StatementInfo* statement_for_byte(uint8_t b) {
  if (b < first_statement_code) return nullptr;
  if (b < first_short_extended) return &statements[b - first_statement_code];
  if (b < first_short_extended + short_extended_count) {
    return &ext_statements[b - first_short_extended];
  }
  return nullptr;
}

// The entry for 04 s, or null.
inline constexpr const StatementInfo* extended_statement(uint8_t s) {
  if (s < first_extended_code || s > last_extended_code) return nullptr;
  return &ext_statements[s - first_extended_code];
}

// True for the extended statements that also have a one-byte code.
inline constexpr bool has_short_form(const StatementInfo& s) {
  return s.extended && s.code < first_extended_code + short_extended_count;
}

// The entry of a mnemonic, or null.
inline constexpr const StatementInfo* statement_named(std::string_view mnemonic) {
  for (const StatementInfo& s : statements) {
    if (s.mnemonic == mnemonic) return &s;
  }
  for (const StatementInfo& s : ext_statements) {
    if (s.mnemonic == mnemonic) return &s;
  }
  return nullptr;
}

}  // namespace velmo::format
