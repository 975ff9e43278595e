#include "platform/pc.h"

namespace velmo::platform {

Pc::Pc(const PcConfig& config, host::Host& host)
    : ems(config.ems), dos(config.dos, memory, interrupts, bios_keyboard, host), host_(host) {
  vga.attach(io, memory);
  keyboard.attach(io);
  bios_keyboard.install(interrupts);
  bios_keyboard.set_shift_status(config.shift_status);
  bios_keyboard.set_shift_display_shown(config.shift_display_shown);
  video_bios.install(interrupts, config.initial_video_mode);
  video_bios.set_font_source(config.fonts);
  if (config.mouse_driver) mouse.install(interrupts);
  ems.install(memory, interrupts);
  music.install(interrupts);
  dos.install();
  dos.set_machine(this);
}

void Pc::keep_start_state() {
  memory.keep_start_state();
  vga.keep_start_state();
  bios_keyboard.keep_start_state();
  mouse.keep_start_state();
  ems.keep_start_state();
  kept_interrupts_enabled_ = interrupts.enabled();
}

void Pc::restart() {
  // The interrupt table's routines and the devices' ports and windows never change after
  // start; the vectors are memory.
  memory.restart();
  vga.restart();
  keyboard.restart();
  bios_keyboard.restart();
  mouse.restart();
  ems.restart();
  music.restart();
  dos.restart();
  if (kept_interrupts_enabled_) {
    interrupts.sti();
  } else {
    interrupts.cli();
  }
  pending_ticks_ = 0;
  delivering_ = false;
}

void Pc::key_byte(uint8_t byte) {
  keyboard.receive(byte);
  deliver_pending();
}

void Pc::mouse_position(int x, int y) {
  mouse.move_to(x, y);
}

void Pc::mouse_button(host::MouseButton button, bool down) {
  mouse.set_button(static_cast<int>(button), down);
}

void Pc::tick() {
  ++pending_ticks_;
  deliver_pending();
}

// Hardware requests reach their handlers only while the CPU takes interrupts; those that come
// in meanwhile wait, in order per device, as the interrupt controller holds them.
void Pc::deliver_pending() {
  // A handler that enables interrupts itself must not start a nested round of deliveries.
  if (!interrupts.enabled() || delivering_) return;
  delivering_ = true;
  while (pending_ticks_ > 0) {
    --pending_ticks_;
    music.timer_tick(interrupts);
  }
  while (keyboard.has_pending()) {
    keyboard.latch_next();
    Regs r;
    interrupts.raise(0x09, r);
  }
  delivering_ = false;
}

}  // namespace velmo::platform
