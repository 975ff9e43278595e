#include "engine/resources/saves.h"
#include "engine/statements/arguments.h"
#include "engine/statements/chaining.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

StatementResult stmt_save_load(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  if (save_or_load(e, a.first_value, arg_value(e, 1), position)) restart_with_current_script(e);
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
