#pragma once
// The interpreter's side of the statement tables: a handler for each statement that the
// engine carries out, found by the mnemonic of its table entry. Each family of handlers has a
// file of its own in this folder; the operations they call take plain values.

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/engine.h"
#include "engine/script/completion.h"
#include "format/statement_table.h"

namespace velmo::engine {

using format::ext_statements;
using format::extended_statement;
using format::first_extended_code;
using format::first_short_extended;
using format::first_statement_code;
using format::last_statement_code;
using format::statement_for_byte;
using format::StatementInfo;
using format::statements;

// Entered with the position just past the statement's code bytes.
using StatementFn = StatementResult (*)(Engine& e, uint16_t position);

// Handlers, by the file that holds them: assignment.cpp
StatementResult stmt_set_flags(Engine& e, uint16_t position);
StatementResult stmt_set_flags_at(Engine& e, uint16_t position);
StatementResult stmt_let(Engine& e, uint16_t position);
StatementResult stmt_word_store(Engine& e, uint16_t position);
StatementResult stmt_byte_store(Engine& e, uint16_t position);
// control.cpp
StatementResult stmt_if(Engine& e, uint16_t position);
StatementResult stmt_while(Engine& e, uint16_t position);
StatementResult stmt_continue(Engine& e, uint16_t position);
StatementResult stmt_break(Engine& e, uint16_t position);
StatementResult stmt_defproc(Engine& e, uint16_t position);
StatementResult stmt_callproc(Engine& e, uint16_t position);
// pointer_statements.cpp
StatementResult stmt_pointer(Engine& e, uint16_t position);
StatementResult stmt_hit_test(Engine& e, uint16_t position);
// menu.cpp
StatementResult stmt_menu_loop(Engine& e, uint16_t position);
StatementResult stmt_menu_items(Engine& e, uint16_t position);
// image_statements.cpp
StatementResult stmt_load_image(Engine& e, uint16_t position);
// text_statements.cpp
StatementResult stmt_text_at(Engine& e, uint16_t position);
StatementResult stmt_print_number(Engine& e, uint16_t position);
StatementResult stmt_wait(Engine& e, uint16_t position);
StatementResult stmt_clear_window(Engine& e, uint16_t position);
StatementResult stmt_set_colour(Engine& e, uint16_t position);
StatementResult stmt_fill_box(Engine& e, uint16_t position);
StatementResult stmt_invert_box(Engine& e, uint16_t position);
// palette_statements.cpp
StatementResult stmt_palette(Engine& e, uint16_t position);
// rect_statements.cpp
StatementResult stmt_copy_rect(Engine& e, uint16_t position);
StatementResult stmt_swap_rect(Engine& e, uint16_t position);
StatementResult stmt_keyed_rect(Engine& e, uint16_t position);
// transition_statements.cpp
StatementResult stmt_transition(Engine& e, uint16_t position);
// anim_statements.cpp
StatementResult stmt_anim_start(Engine& e, uint16_t position);
StatementResult stmt_wait_clear(Engine& e, uint16_t position);
StatementResult stmt_anim(Engine& e, uint16_t position);
// data_statements.cpp, music_statements.cpp
StatementResult stmt_load_data(Engine& e, uint16_t position);
StatementResult stmt_set_archive(Engine& e, uint16_t position);
StatementResult stmt_music(Engine& e, uint16_t position);
// chaining.cpp
StatementResult stmt_chain(Engine& e, uint16_t position);
StatementResult stmt_call_script(Engine& e, uint16_t position);
StatementResult stmt_set_hotkey(Engine& e, uint16_t position);
StatementResult stmt_query(Engine& e, uint16_t position);
// save_statements.cpp
StatementResult stmt_save_load(Engine& e, uint16_t position);

struct HandlerEntry {
  std::string_view mnemonic;
  StatementFn handler;
};

inline constexpr HandlerEntry handlers[] = {
    {"SET_FLAGS", stmt_set_flags},
    {"SET_FLAGS_AT", stmt_set_flags_at},
    {"LET", stmt_let},
    {"WORD_STORE", stmt_word_store},
    {"BYTE_STORE", stmt_byte_store},
    {"IF", stmt_if},
    {"WHILE", stmt_while},
    {"CONTINUE", stmt_continue},
    {"BREAK", stmt_break},
    {"DEFPROC", stmt_defproc},
    {"CALLPROC", stmt_callproc},
    {"MENU_LOOP", stmt_menu_loop},
    {"MENU_ITEMS", stmt_menu_items},
    {"POINTER", stmt_pointer},
    {"HIT_TEST", stmt_hit_test},
    {"LOAD_IMAGE", stmt_load_image},
    // Text statements.
    {"TEXT_AT", stmt_text_at},
    {"PRINT_NUMBER", stmt_print_number},
    {"WAIT", stmt_wait},
    {"CLEAR_WINDOW", stmt_clear_window},
    {"SET_COLOUR", stmt_set_colour},
    {"FILL_BOX", stmt_fill_box},
    {"INVERT_BOX", stmt_invert_box},
    // Graphics statements.
    {"PALETTE", stmt_palette},
    // Rectangle statements.
    {"COPY_RECT", stmt_copy_rect},
    {"SWAP_RECT", stmt_swap_rect},
    {"KEYED_RECT", stmt_keyed_rect},
    {"TRANSITION", stmt_transition},
    // anim_statements.cpp
    {"ANIM_START", stmt_anim_start},
    {"WAIT_CLEAR", stmt_wait_clear},
    {"ANIM", stmt_anim},
    // data_statements.cpp, music_statements.cpp
    {"LOAD_DATA", stmt_load_data},
    {"SET_ARCHIVE", stmt_set_archive},
    {"MUSIC", stmt_music},
    // Chaining, calls, hot keys, queries (chaining.cpp) and saves (save_statements.cpp).
    {"CHAIN", stmt_chain},
    {"CALL_SCRIPT", stmt_call_script},
    {"SET_HOTKEY", stmt_set_hotkey},
    {"QUERY", stmt_query},
    {"SAVE_LOAD", stmt_save_load},
};

constexpr bool every_handler_has_an_entry() {
  // By name, not through statement_named: GCC with sanitizers does not take the comparison of
  // its pointer with null as a constant expression.
  for (const HandlerEntry& h : handlers) {
    bool found = false;
    for (const StatementInfo& s : statements) found = found || s.mnemonic == h.mnemonic;
    for (const StatementInfo& s : ext_statements) found = found || s.mnemonic == h.mnemonic;
    if (!found) return false;
  }
  return true;
}
static_assert(every_handler_has_an_entry(), "a handler names a statement the table lacks");

template <size_t N>
constexpr std::array<StatementFn, N> handlers_of(const std::array<StatementInfo, N>& table) {
  std::array<StatementFn, N> out{};
  for (size_t i = 0; i < N; ++i) {
    for (const HandlerEntry& h : handlers) {
      if (h.mnemonic == table[i].mnemonic) out[i] = h.handler;
    }
  }
  return out;
}

// Parallel to the two tables; null while a statement is not part of the engine yet.
inline constexpr auto statement_handlers = handlers_of(statements);
inline constexpr auto ext_statement_handlers = handlers_of(ext_statements);

}  // namespace velmo::engine
