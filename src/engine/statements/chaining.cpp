#include "engine/statements/chaining.h"

#include "engine/graphics/animation.h"
#include "engine/resources/file_loading.h"
#include "engine/statements/arguments.h"
#include "engine/statements/file_name.h"
#include "engine/statements/interpreter.h"
#include "engine/statements/resume.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

namespace {

uint16_t call_entry(int depth) {
  return static_cast<uint16_t>(layout::call_stack + depth * layout::call_entry_size);
}

constexpr uint16_t proc_table_bytes = 2 * layout::proc_count;

// The caller's script, procedures and hot keys back as CALL_SCRIPT found them (its record).
StatementResult return_from_script(Engine& e, const Place& p) {
  const auto depth = static_cast<uint8_t>(p.b);
  const uint16_t entry = call_entry(depth);
  e.ds.set_dword(layout::hotkey_block, p.d);
  e.ds.set_byte(layout::hotkey_busy, static_cast<uint8_t>(p.c));
  e.ds.copy(layout::proc_table, static_cast<uint16_t>(entry + layout::cmd_word_size),
            proc_table_bytes);
  e.ds.copy(layout::sb::script_name, entry, layout::cmd_word_size);
  e.ds.set_byte(layout::call_depth, depth);
  load_current_script(e);
  return StatementResult::next(p.a);
}

}  // namespace

void restart_with_current_script(Engine& e) {
  load_current_script(e);
  anim_reset_all(e);
  e.ds.set_byte(layout::hotkey_busy, 0);
  e.ds.set_dword(layout::hotkey_block, 0);
  e.ds.set_byte(layout::call_depth, 0);
  throw ScriptRestart{};
}

StatementResult stmt_chain(Engine& e, uint16_t position) {
  read_args(e, position);
  take_file_name(e, layout::sb::script_name);
  restart_with_current_script(e);
}

// The caller's name and procedures go on the call stack; the bindings of its hot keys stay
// here, where the call returns to them.
StatementResult stmt_call_script(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // The depth as this call found it: what the return puts back, whatever the called script
  // wrote there through the data space.
  const uint8_t depth = e.ds.byte(layout::call_depth);
  if (depth >= layout::max_call_depth) {
    script_fault(
        e, position,
        "CALL_SCRIPT calls nest more than " + std::to_string(layout::max_call_depth) + " deep");
  }
  const uint16_t entry = call_entry(depth);
  e.ds.copy(entry, layout::sb::script_name, layout::cmd_word_size);
  e.ds.copy(static_cast<uint16_t>(entry + layout::cmd_word_size), layout::proc_table,
            proc_table_bytes);
  e.ds.set_byte(layout::call_depth, static_cast<uint8_t>(depth + 1));

  take_file_name(e, layout::sb::script_name);
  load_current_script(e);
  const uint32_t bindings = e.ds.dword(layout::hotkey_block);
  const uint8_t busy = e.ds.byte(layout::hotkey_busy);
  e.ds.set_dword(layout::hotkey_block, 0);
  e.ds.set_byte(layout::hotkey_busy, 0);

  const Place place{PlaceKind::call_script, a.position, depth, busy, bindings};
  {
    const PlaceGuard level(e.place, place);
    // Also a CONTINUE or BREAK at its top level ends the called script.
    run_block(e, first_statement(e));
  }
  return return_from_script(e, place);
}

StatementResult resume_call_script(Engine& e, const Place& p) {
  if (p.b >= layout::max_call_depth) script_fault(e, 0, "the snapshot's call nests too deep");
  {
    const PlaceGuard level(e.place, p);
    resume_block(e);
  }
  return return_from_script(e, p);
}

StatementResult stmt_set_hotkey(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // Only the two inputs have a binding; another n would write over the engine's variables.
  if (a.first_value <= 1) {
    // No second argument binds nothing, rather than what an earlier statement left there.
    const uint16_t block = arg_kind(e, 1) == ArgKind::none ? 0 : arg_value(e, 1);
    e.ds.set_word(static_cast<uint16_t>(layout::hotkey_block + 2 * a.first_value), block);
  }
  return StatementResult::next(a.position);
}

StatementResult stmt_query(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  const uint16_t answer = a.first_value == 1 ? e.ds.byte(layout::option_he_flag) : a.first_value;
  e.ds.set_word(layout::sb::var_s, answer);
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
