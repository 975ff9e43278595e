// The program's one way out: every end, a script fault, a limit or the host's request, passes
// through shutdown, which undoes what the start-up changed in the machine.

#include <sstream>

#include "engine/engine.h"
#include "engine/services/ems.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"

namespace velmo::engine {

using platform::Regs;

void script_fault(Engine& e, uint16_t position, const std::string& what) {
  std::ostringstream s;
  s << e.script_label() << " stopped at offset " << hex(position) << ": " << what;
  shutdown(e, ExitStatus::script_fault, s.str());
}

void shutdown(Engine& e, ExitStatus status, const std::string& message) {
  e.run_end_hook();
  if (!message.empty()) e.message(message);

  if (e.ds.word(layout::mouse_status) == 0) {
    Regs r;
    r.ax = 0x2533;
    r.dx = e.ds.word(layout::saved_int33);
    r.ds = e.ds.word(static_cast<uint16_t>(layout::saved_int33 + 2));
    e.pc.int86(0x21, r);
  }
  ems_release(e);
  e.pc.cli();
  unhook_interrupts(e);

  Regs flush;
  flush.ax = 0x0C00;
  e.pc.int86(0x21, flush);
  Regs mode;
  mode.ax = e.ds.byte(layout::saved_video_mode);
  e.pc.int86(0x10, mode);
  keyboard_bios(e, static_cast<uint16_t>(0x1400 | e.ds.byte(layout::saved_shift_display)));
  keyboard_bios(e, 0x1300, e.ds.word(layout::saved_shift_status));

  Regs quit;
  quit.ax = 0x4C00;
  e.pc.int86(0x21, quit);
  throw ProgramExit{status};
}

void host_stop(Engine& e, host::HostRequest request) {
  if (request == host::HostRequest::quit) shutdown(e, ExitStatus::ok);
  shutdown(e, ExitStatus::limit, "stopped: the tick limit was reached");
}

}  // namespace velmo::engine
