#include "engine/graphics/palette.h"
#include "engine/statements/arguments.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

StatementResult stmt_palette(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  std::optional<uint16_t> fill;
  if (arg_kind(e, 1) == ArgKind::number) fill = arg_value(e, 1);
  const PlaceGuard level(e.place, {PlaceKind::then_wait, a.position, 0, 0, 0});
  palette_command(e, a.first_value, fill);
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
