#pragma once
// The statement tables: one entry per statement code with its mnemonic, the shape of its
// operands and its handler. The interpreter dispatches through them; the script tools read the
// same tables, so execution and disassembly cannot drift apart.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/engine.h"
#include "engine/script/completion.h"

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

// Entered with the position just past the statement's code bytes.
using StatementFn = StatementResult (*)(Engine& e, uint16_t position);

struct StatementInfo {
  uint8_t code;  // 0x0A to 0x1A, or the byte after 0x04 (0x10 to 0x25)
  bool extended;
  std::string_view mnemonic;
  Operands operands;
  StatementFn handler;  // null while the statement is not part of the engine yet
};

inline constexpr uint8_t first_statement_code = 0x0A;
inline constexpr uint8_t first_short_extended = 0x1B;  // 0x1B to 0x1F: 04 10 to 04 14
inline constexpr uint8_t first_extended_code = 0x10;
inline constexpr uint8_t last_extended_code = 0x25;

// Handlers, by the file that holds them.
StatementResult stmt_set_flags(Engine& e, uint16_t position);
StatementResult stmt_set_flags_at(Engine& e, uint16_t position);
StatementResult stmt_let(Engine& e, uint16_t position);
StatementResult stmt_word_store(Engine& e, uint16_t position);
StatementResult stmt_byte_store(Engine& e, uint16_t position);
StatementResult stmt_if(Engine& e, uint16_t position);
StatementResult stmt_while(Engine& e, uint16_t position);
StatementResult stmt_continue(Engine& e, uint16_t position);
StatementResult stmt_break(Engine& e, uint16_t position);
StatementResult stmt_defproc(Engine& e, uint16_t position);
StatementResult stmt_callproc(Engine& e, uint16_t position);

inline constexpr std::array<StatementInfo, 17> statements{{
    {0x0A, false, "SET_FLAGS", Operands::flag_values, stmt_set_flags},
    {0x0B, false, "SET_FLAGS_AT", Operands::expr_values, stmt_set_flags_at},
    {0x0C, false, "LET", Operands::var_expr, stmt_let},
    {0x0D, false, "WORD_STORE", Operands::var_expr_values, stmt_word_store},
    {0x0E, false, "BYTE_STORE", Operands::var_expr_values, stmt_byte_store},
    {0x0F, false, "IF", Operands::if_chain, stmt_if},
    {0x10, false, "ANIM_START", Operands::args, nullptr},
    {0x11, false, "WAIT_CLEAR", Operands::args, nullptr},
    {0x12, false, "DEFPROC", Operands::args, stmt_defproc},
    {0x13, false, "CALLPROC", Operands::args, stmt_callproc},
    {0x14, false, "TEXT_AT", Operands::args, nullptr},
    {0x15, false, "PRINT_NUMBER", Operands::args, nullptr},
    {0x16, false, "WAIT", Operands::args, nullptr},
    {0x17, false, "CLEAR_WINDOW", Operands::args, nullptr},
    {0x18, false, "SET_COLOUR", Operands::args, nullptr},
    {0x19, false, "QUERY", Operands::args, nullptr},
    {0x1A, false, "ANIM", Operands::args, nullptr},
}};

inline constexpr std::array<StatementInfo, 22> ext_statements{{
    {0x10, true, "WHILE", Operands::while_loop, stmt_while},
    {0x11, true, "CONTINUE", Operands::none, stmt_continue},
    {0x12, true, "BREAK", Operands::none, stmt_break},
    {0x13, true, "MENU_LOOP", Operands::args, nullptr},
    {0x14, true, "MENU_ITEMS", Operands::args, nullptr},
    {0x15, true, "POINTER", Operands::args, nullptr},
    {0x16, true, "PALETTE", Operands::args, nullptr},
    {0x17, true, "FILL_BOX", Operands::args, nullptr},
    {0x18, true, "INVERT_BOX", Operands::args, nullptr},
    {0x19, true, "COPY_RECT", Operands::args, nullptr},
    {0x1A, true, "SWAP_RECT", Operands::args, nullptr},
    {0x1B, true, "KEYED_RECT", Operands::args, nullptr},
    {0x1C, true, "LOAD_DATA", Operands::args, nullptr},
    {0x1D, true, "LOAD_IMAGE", Operands::args, nullptr},
    {0x1E, true, "CHAIN", Operands::args, nullptr},
    {0x1F, true, "CALL_SCRIPT", Operands::args, nullptr},
    {0x20, true, "SET_HOTKEY", Operands::args, nullptr},
    {0x21, true, "SAVE_LOAD", Operands::args, nullptr},
    {0x22, true, "SET_ARCHIVE", Operands::args, nullptr},
    {0x23, true, "HIT_TEST", Operands::args, nullptr},
    {0x24, true, "MUSIC", Operands::args, nullptr},
    {0x25, true, "TRANSITION", Operands::args, nullptr},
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
  if (b < first_short_extended + 5) return &ext_statements[b - first_short_extended];
  return nullptr;
}

// The entry for 04 s, or null.
inline const StatementInfo* extended_statement(uint8_t s) {
  if (s < first_extended_code || s > last_extended_code) return nullptr;
  return &ext_statements[s - first_extended_code];
}

}  // namespace velmo::engine
