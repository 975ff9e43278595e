#include "engine/services/ems.h"

#include <cstring>

namespace velmo::engine {

using platform::Regs;

namespace {

Regs ems_call(Engine& e, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  e.pc.int86(0x67, r);
  return r;
}

std::string status_text(const char* what, uint8_t status) {
  return std::string(what) + " failed with status " + hex(status, 2);
}

}  // namespace

void ems_init(Engine& e) {
  Regs v;
  v.ax = 0x3567;
  e.pc.int86(0x21, v);
  static constexpr char device_name[] = "EMMXXXX0";
  for (int i = 0; i < 8; ++i) {
    if (e.memory().read8(v.es, static_cast<uint16_t>(10 + i)) !=
        static_cast<uint8_t>(device_name[i])) {
      ems_fatal(e, "no expanded memory manager is installed");
    }
  }
  Regs r = ems_call(e, 0x4000);
  if (r.ah() != 0) ems_fatal(e, status_text("the manager's status", r.ah()));
  r = ems_call(e, 0x4100);
  if (r.ah() != 0) ems_fatal(e, status_text("asking for the page frame", r.ah()));
  e.ds.set_word(layout::ems_frame, r.bx);
  r = ems_call(e, 0x4300, 4);
  if (r.ah() != 0) ems_fatal(e, status_text("allocating 4 pages", r.ah()));
  e.ds.set_word(layout::ems_handle, r.dx);
  ems_map(e);
}

void ems_map(Engine& e) {
  for (uint8_t k = 0; k < 4; ++k) {
    const Regs r = ems_call(e, static_cast<uint16_t>(0x4400 | k), k, e.ds.word(layout::ems_handle));
    if (r.ah() != 0) {
      ems_release(e);
      ems_fatal(e, status_text("mapping a page", r.ah()));
    }
  }
}

void ems_release(Engine& e) {
  ems_call(e, 0x4500, 0, e.ds.word(layout::ems_handle));
}

void ems_fatal(Engine& e, const std::string& why) {
  e.run_end_hook();
  Regs mode;
  mode.ax = e.ds.byte(layout::saved_video_mode);
  e.pc.int86(0x10, mode);
  Regs print;
  print.ax = 0x0900;
  print.ds = layout::data_segment;
  print.dx = layout::ems_error_text;
  e.pc.int86(0x21, print);
  Regs quit;
  quit.ax = 0x4C05;  // the return code is ours to choose; the process status says the same
  e.pc.int86(0x21, quit);
  e.message("EMS error: " + why);
  throw ProgramExit{ExitStatus::ems_error};
}

}  // namespace velmo::engine
