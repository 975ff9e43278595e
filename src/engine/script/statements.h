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

std::span<const StatementInfo, 17> statement_table();
std::span<const StatementInfo, 22> ext_statement_table();

// The entry for a one-byte code (0x0A to 0x1F), or null.
const StatementInfo* statement_for_byte(uint8_t b);
// The entry for 04 s, or null.
const StatementInfo* extended_statement(uint8_t s);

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

}  // namespace velmo::engine
