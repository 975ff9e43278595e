#include "engine/script/statements.h"

namespace velmo::engine {

namespace {

using O = Operands;

constexpr std::array<StatementInfo, 17> statements{{
    {0x0A, false, "SET_FLAGS", O::flag_values, stmt_set_flags},
    {0x0B, false, "SET_FLAGS_AT", O::expr_values, stmt_set_flags_at},
    {0x0C, false, "LET", O::var_expr, stmt_let},
    {0x0D, false, "WORD_STORE", O::var_expr_values, stmt_word_store},
    {0x0E, false, "BYTE_STORE", O::var_expr_values, stmt_byte_store},
    {0x0F, false, "IF", O::if_chain, stmt_if},
    {0x10, false, "ANIM_START", O::args, nullptr},
    {0x11, false, "WAIT_CLEAR", O::args, nullptr},
    {0x12, false, "DEFPROC", O::args, stmt_defproc},
    {0x13, false, "CALLPROC", O::args, stmt_callproc},
    {0x14, false, "TEXT_AT", O::args, nullptr},
    {0x15, false, "PRINT_NUMBER", O::args, nullptr},
    {0x16, false, "WAIT", O::args, nullptr},
    {0x17, false, "CLEAR_WINDOW", O::args, nullptr},
    {0x18, false, "SET_COLOUR", O::args, nullptr},
    {0x19, false, "QUERY", O::args, nullptr},
    {0x1A, false, "ANIM", O::args, nullptr},
}};

constexpr std::array<StatementInfo, 22> ext_statements{{
    {0x10, true, "WHILE", O::while_loop, stmt_while},
    {0x11, true, "CONTINUE", O::none, stmt_continue},
    {0x12, true, "BREAK", O::none, stmt_break},
    {0x13, true, "MENU_LOOP", O::args, nullptr},
    {0x14, true, "MENU_ITEMS", O::args, nullptr},
    {0x15, true, "POINTER", O::args, nullptr},
    {0x16, true, "PALETTE", O::args, nullptr},
    {0x17, true, "FILL_BOX", O::args, nullptr},
    {0x18, true, "INVERT_BOX", O::args, nullptr},
    {0x19, true, "COPY_RECT", O::args, nullptr},
    {0x1A, true, "SWAP_RECT", O::args, nullptr},
    {0x1B, true, "KEYED_RECT", O::args, nullptr},
    {0x1C, true, "LOAD_DATA", O::args, nullptr},
    {0x1D, true, "LOAD_IMAGE", O::args, nullptr},
    {0x1E, true, "CHAIN", O::args, nullptr},
    {0x1F, true, "CALL_SCRIPT", O::args, nullptr},
    {0x20, true, "SET_HOTKEY", O::args, nullptr},
    {0x21, true, "SAVE_LOAD", O::args, nullptr},
    {0x22, true, "SET_ARCHIVE", O::args, nullptr},
    {0x23, true, "HIT_TEST", O::args, nullptr},
    {0x24, true, "MUSIC", O::args, nullptr},
    {0x25, true, "TRANSITION", O::args, nullptr},
}};

}  // namespace

std::span<const StatementInfo, 17> statement_table() {
  return statements;
}
std::span<const StatementInfo, 22> ext_statement_table() {
  return ext_statements;
}

const StatementInfo* statement_for_byte(uint8_t b) {
  if (b < first_statement_code) return nullptr;
  if (b < first_short_extended) return &statements[b - first_statement_code];
  if (b < first_short_extended + 5) return &ext_statements[b - first_short_extended];
  return nullptr;
}

const StatementInfo* extended_statement(uint8_t s) {
  if (s < first_extended_code || s > last_extended_code) return nullptr;
  return &ext_statements[s - first_extended_code];
}

}  // namespace velmo::engine
