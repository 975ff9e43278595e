// The assignment statements: flags, variables, and words and bytes of the data space.
#include "engine/banks.h"
#include "engine/script/expression.h"
#include "engine/statements/statements.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

// Evaluates and stores one value at a time: a later value may read what an earlier one stored.
template <typename Store>
uint16_t store_values(Engine& e, uint16_t position, Store store) {
  for (uint16_t k = 0;; ++k) {
    const Evaluated v = eval_expr(e, position);
    store(k, v.value);
    position = v.position;
    if (e.ds.byte(position) != format::separator) return position;
    position = static_cast<uint16_t>(position + 1);
  }
}

StatementResult set_flags_from(Engine& e, Evaluated index) {
  return StatementResult::next(store_values(e, index.position, [&](uint16_t k, uint16_t v) {
    write_flag(e, static_cast<uint16_t>(index.value + k), v);
  }));
}

}  // namespace

StatementResult stmt_set_flags(Engine& e, uint16_t position) {
  return set_flags_from(e, read_constant(e, position));
}

StatementResult stmt_set_flags_at(Engine& e, uint16_t position) {
  return set_flags_from(e, eval_expr(e, position));
}

StatementResult stmt_let(Engine& e, uint16_t position) {
  const uint8_t v = e.ds.byte(position);
  const Evaluated value = eval_expr(e, static_cast<uint16_t>(position + 1));
  e.ds.set_word(variable_offset(v), value.value);
  return StatementResult::next(value.position);
}

StatementResult stmt_word_store(Engine& e, uint16_t position) {
  const uint8_t v = e.ds.byte(position);
  const Evaluated index = eval_expr(e, static_cast<uint16_t>(position + 1));
  return StatementResult::next(store_values(e, index.position, [&](uint16_t k, uint16_t value) {
    // Through variable @ the system words are always reached, whatever bank is selected.
    const uint16_t bank = v == format::variable_at ? 0 : e.ds.word(layout::sb::bank_select);
    const uint16_t base = e.ds.word(variable_offset(v));
    e.memory().write16(bank_segment(e, bank), static_cast<uint16_t>(base + 2 * index.value + 2 * k),
                       value);
  }));
}

StatementResult stmt_byte_store(Engine& e, uint16_t position) {
  const uint8_t v = e.ds.byte(position);
  const Evaluated index = eval_expr(e, static_cast<uint16_t>(position + 1));
  return StatementResult::next(store_values(e, index.position, [&](uint16_t k, uint16_t value) {
    const uint16_t base = e.ds.word(variable_offset(v));
    e.memory().write8(bank_segment(e, e.ds.word(layout::sb::bank_select)),
                      static_cast<uint16_t>(base + index.value + k), static_cast<uint8_t>(value));
  }));
}

}  // namespace velmo::engine
