// Conditionals, loops and procedures.
#include "engine/script/expression.h"
#include "engine/statements/arguments.h"
#include "engine/statements/interpreter.h"
#include "engine/statements/resume.h"
#include "engine/statements/statements.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

uint16_t proc_entry(int n) {
  return static_cast<uint16_t>(layout::proc_table + 2 * n);
}

// After a branch that ran to its end, or that ended its block with a code.
StatementResult after_branch(uint16_t position, const BlockResult& r) {
  if (r.code == CompletionCode::end) return StatementResult::next(position);
  return StatementResult::end_block(r.position, r.code);
}

// After the first branch whose condition held: the other branches are skipped.
StatementResult after_first_branch(Engine& e, const BlockResult& r) {
  uint16_t position = r.position;
  if (r.code != CompletionCode::end) return StatementResult::end_block(position, r.code);
  while (e.ds.byte(position) == format::separator) position = skip_block(e, position);
  return StatementResult::next(position);
}

// A loop's body ended: a BREAK leaves the loop.
bool broke(const BlockResult& r) {
  return r.code == CompletionCode::break_loop;
}

// The WHILE at `p` from its condition on.
StatementResult while_from(Engine& e, uint16_t p) {
  for (;;) {
    const Evaluated condition = eval_expr(e, static_cast<uint16_t>(p + 1));
    if (condition.value == 0) return StatementResult::next(skip_block(e, condition.position));
    if (broke(run_nested_block(e, condition.position)))
      return StatementResult::next(skip_block(e, p));
  }
}

}  // namespace

StatementResult stmt_if(Engine& e, uint16_t position) {
  for (;;) {
    const Evaluated condition = eval_expr(e, position);
    position = condition.position;
    if (condition.value != 0) {
      const PlaceGuard level(e.place, {PlaceKind::if_then, 0, 1, 0, 0});
      return after_first_branch(e, run_nested_block(e, position));
    }
    position = skip_block(e, position);
    if (e.ds.byte(position) != format::separator) return StatementResult::next(position);
    position = static_cast<uint16_t>(position + 1);
    if (e.ds.byte(position) == format::else_if_mark) {
      position = static_cast<uint16_t>(position + 1);
      continue;
    }
    const PlaceGuard level(e.place, {PlaceKind::if_then, 0, 0, 0, 0});
    const BlockResult r = run_nested_block(e, position);
    return after_branch(r.position, r);
  }
}

StatementResult resume_if(Engine& e, const Place& p) {
  const PlaceGuard level(e.place, p);
  const BlockResult r = resume_block(e);
  return p.b != 0 ? after_first_branch(e, r) : after_branch(r.position, r);
}

// One record for the whole loop: its place does not change from one round to the next.
StatementResult stmt_while(Engine& e, uint16_t position) {
  const PlaceGuard level(e.place, {PlaceKind::while_body, position, 0, 0, 0});
  return while_from(e, position);
}

StatementResult resume_while(Engine& e, const Place& p) {
  const PlaceGuard level(e.place, p);
  if (broke(resume_block(e))) return StatementResult::next(skip_block(e, p.a));
  return while_from(e, p.a);
}

StatementResult stmt_continue(Engine&, uint16_t position) {
  return StatementResult::end_block(position, CompletionCode::continue_loop);
}

StatementResult stmt_break(Engine&, uint16_t position) {
  return StatementResult::end_block(position, CompletionCode::break_loop);
}

StatementResult stmt_defproc(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  // The table has 60 entries; other numbers would write over the engine's own variables.
  if (a.first_value < layout::proc_count) e.ds.set_word(proc_entry(a.first_value), arg_value(e, 1));
  return StatementResult::next(a.position);
}

StatementResult stmt_callproc(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  if (a.first_value < layout::proc_count) {
    const uint16_t block = e.ds.word(proc_entry(a.first_value));
    if (block != 0) {
      const PlaceGuard level(e.place, {PlaceKind::procedure, a.position, 0, 0, 0});
      run_nested_block(e, block);
    }
  }
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
