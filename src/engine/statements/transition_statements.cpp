#include "engine/graphics/transition.h"
#include "engine/statements/arguments.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

StatementResult stmt_transition(Engine& e, uint16_t position) {
  const ArgsRead args = read_args(e, position);
  const TransitionArea a =
      transition_area(arg_value(e, 0), arg_value(e, 1), arg_value(e, 2), arg_value(e, 3),
                      arg_value(e, 4), arg_value(e, 5), arg_value(e, 6));
  run_transition(e, a, arg_value(e, 8));
  return StatementResult::next(args.position);
}

}  // namespace velmo::engine
