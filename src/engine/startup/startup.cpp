#include "engine/startup/startup.h"

#include "engine/graphics/pages.h"
#include "engine/graphics/pointer.h"
#include "engine/graphics/vga_registers.h"
#include "engine/resources/archive.h"
#include "engine/resources/file_loading.h"
#include "engine/services/ems.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/statements/interpreter.h"
#include "engine/statements/resume.h"
#include "platform/dos.h"

namespace velmo::engine {

using platform::Regs;

namespace {

uint8_t first_char(const Engine& e, int k) {
  return e.ds.byte(static_cast<uint16_t>(layout::cmd_word1 + (k - 1) * layout::cmd_word_size));
}

// Each attribute palette register selects the DAC entry of its own number, so that colour n of
// a plane pattern is DAC entry n.
void identity_attribute_palette(Engine& e) {
  const bool was_enabled = e.pc.interrupts.enabled();
  e.pc.cli();
  // Reading input status 1 makes the next write to the attribute port an index.
  e.pc.in8(vga::input_status_port);
  for (uint8_t i = 0; i < 16; ++i) {
    e.pc.out8(vga::attr_port, i);
    e.pc.out8(vga::attr_port, i);
  }
  e.pc.out8(vga::attr_port, vga::palette_address_source);
  if (was_enabled) e.pc.sti();
}

void set_up_mouse(Engine& e) {
  Regs r;
  r.ax = 0x0000;
  e.pc.int86(0x33, r);
  e.ds.set_word(layout::mouse_status, r.ax);
  if (r.ax == 0) {
    Regs g;
    g.ax = 0x3533;
    e.pc.int86(0x21, g);
    e.ds.set_word(layout::saved_int33, g.bx);
    e.ds.set_word(static_cast<uint16_t>(layout::saved_int33 + 2), g.es);
    Regs s;
    s.ax = 0x2533;
    s.ds = mouse_fallback_entry.segment;
    s.dx = mouse_fallback_entry.offset;
    e.pc.int86(0x21, s);
  }
  Regs limits;
  limits.ax = 0x0008;
  limits.cx = 40;
  limits.dx = 439;
  e.pc.int86(0x33, limits);
  Regs pos;
  pos.ax = 0x0004;
  pos.cx = 639;
  pos.dx = 439;
  e.pc.int86(0x33, pos);
}

void read_options(Engine& e) {
  const uint8_t w2 = first_char(e, 2);
  if (w2 == 'H') {
    e.ds.set_byte(layout::option_he_flag, 0xFF);
    e.ds.set_byte(layout::archive_switch, 0x00);
  } else if (w2 == 'E') {
    e.ds.set_byte(layout::option_he_flag, 0xFF);
    e.ds.set_byte(layout::archive_switch, 0xFF);
  }
  if (first_char(e, 3) != 'D') e.ds.set_byte(layout::option_d_flag, 0xFF);
}

}  // namespace

void split_command_word(Engine& e, int k) {
  const uint16_t psp = platform::Dos::psp_segment;
  const uint8_t length = e.memory().read8(psp, 0x80);
  auto tail = [&](int i) { return e.memory().read8(psp, static_cast<uint16_t>(0x81 + i)); };

  int start = -1;
  int spaces = 0;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = tail(i);
    if (c == '\r') break;
    if (c == ' ' && ++spaces == k) {
      start = i + 1;
      break;
    }
  }
  const uint16_t field = static_cast<uint16_t>(layout::cmd_word1 + (k - 1) * layout::cmd_word_size);
  int n = 0;
  if (start >= 0) {
    for (int i = start; i < length && n < 28; ++i) {
      const uint8_t c = tail(i);
      if (c == ' ' || c == '\r') break;
      e.ds.set_byte(static_cast<uint16_t>(field + n++), c);
    }
  }
  const uint8_t end[4] = {0x00, 0x0D, 0x0A, 0x24};
  for (uint8_t b : end) e.ds.set_byte(static_cast<uint16_t>(field + n++), b);
}

void startup(Engine& e) {
  // The old start set the direction flag and its own stack; the model has neither.
  for (int k = 1; k <= 3; ++k) split_command_word(e, k);

  Regs mode;
  mode.ax = 0x0F00;
  e.pc.int86(0x10, mode);
  e.ds.set_byte(layout::saved_video_mode, mode.al());

  Regs shift;
  shift.ax = 0x1301;
  e.pc.int86(0x16, shift);
  e.ds.set_word(layout::saved_shift_status, shift.dx);
  keyboard_bios(e, 0x1300, 0);
  Regs display;
  display.ax = 0x1402;
  e.pc.int86(0x16, display);
  e.ds.set_byte(layout::saved_shift_display, display.al());
  keyboard_bios(e, 0x1401);

  ems_init(e);
  fill_page_table(e);

  Regs set_mode;
  set_mode.ax = 0x0012;
  e.pc.int86(0x10, set_mode);
  identity_attribute_palette(e);
  set_up_mouse(e);
  load_pointer_shape(e);
  read_options(e);
  hook_interrupts(e);
  archive_open(e, 0, 0);
  archive_open(e, 1, 1);

  e.ds.copy(layout::sb::script_name, layout::cmd_word1, layout::cmd_word_size);
  load_current_script(e);
  run_top_block(e, first_statement(e));
  shutdown(e);
}

void resume(Engine& e) {
  resume_top_block(e);
  shutdown(e);
}

}  // namespace velmo::engine
