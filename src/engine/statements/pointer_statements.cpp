#include "engine/graphics/pointer.h"
#include "engine/statements/arguments.h"
#include "engine/statements/statements.h"
#include "platform/regs.h"

namespace velmo::engine {

StatementResult stmt_pointer(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  switch (a.first_value) {
    case 0:
      if (e.ds.byte(layout::pointer_visible) == 0) {
        e.ds.set_byte(layout::pointer_visible, 1);
        draw_pointer(e);
      }
      break;
    case 1:
      if (e.ds.byte(layout::pointer_visible) == 1) {
        e.ds.set_byte(layout::pointer_visible, 0);
        erase_pointer(e);
      }
      break;
    case 3: {
      platform::Regs r;
      r.ax = 0x0004;
      r.cx = arg_value(e, 1);
      r.dx = static_cast<uint16_t>(arg_value(e, 2) + 40);
      e.pc.int86(0x33, r);
      break;
    }
    default:
      break;
  }
  return StatementResult::next(a.position);
}

StatementResult stmt_hit_test(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  e.ds.set_word(layout::sb::var_s, hit_test(e, a.first_value, arg_value(e, 1), arg_value(e, 2)));
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
