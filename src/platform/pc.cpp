#include "platform/pc.h"

#include <type_traits>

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
  if (config.mouse_driver) mouse.install(interrupts, memory);
  ems.install(memory, interrupts);
  music.install(interrupts, memory);
  dos.install();
  dos.set_machine(this);
}

// Every member of the PC, in the order declared: the devices, each with its lifecycle, then the
// host it is wired to and the PC's own fields.
struct Pc::Parts {
  using Devices = PartList<
      Part<&Pc::memory, "memory">, Part<&Pc::io, "io">, Part<&Pc::interrupts, "interrupts">,
      Part<&Pc::vga, "vga">, Part<&Pc::keyboard, "keyboard">,
      Part<&Pc::bios_keyboard, "bios_keyboard">, Part<&Pc::mouse, "mouse">, Part<&Pc::ems, "ems">,
      Part<&Pc::video_bios, "video_bios">, Part<&Pc::music, "music">, Part<&Pc::dos, "dos">>;
  using Own = FieldList<&Pc::pending_ticks_, &Pc::delivering_>;

  static_assert(std::is_same_v<decltype(Pc::kept_own_), Own::Values>);
  // A reference takes a pointer's room.
  static constexpr Layout layout =
      Own::after(Devices::after(Layout::base<host::Machine>()).then<void*>()).then<Own::Values>();
  static_assert(layout.class_size() == sizeof(Pc),
                "every member of the PC belongs in its list of parts or of its own fields");
};

void Pc::keep_start_state() {
  Parts::Devices::keep_start_state(*this);
  kept_own_ = Parts::Own::read(*this);
}

void Pc::restart() {
  Parts::Devices::restart(*this);
  Parts::Own::restore(*this, kept_own_);
}

void Pc::write_state(StateWriter& out) const {
  Parts::Devices::write_state(*this, out);
  Parts::Own::write_state(*this, out);
}

void Pc::read_state(StateReader& in) {
  Parts::Devices::read_state(*this, in);
  Parts::Own::read_state(*this, in);
}

// The PC's own fields, as a part of their own.
struct Pc::OwnFields {
  Pc& pc;
  void read_state(StateReader& in) { Parts::Own::read_state(pc, in); }
};

void Pc::read_part_states(const std::vector<NamedState>& states) {
  Parts::Devices::read_named(*this, states);
  OwnFields own{*this};
  read_named_bytes(own, "pc", states);
}

std::vector<NamedState> Pc::part_states() const {
  std::vector<NamedState> states;
  Parts::Devices::name_states(*this, states);
  StateWriter own;
  Parts::Own::write_state(*this, own);
  states.push_back({"pc", own.take()});
  return states;
}

void Pc::key_byte(uint8_t byte) {
  memory.note_input_change();
  keyboard.receive(byte);
  deliver_pending();
}

void Pc::mouse_position(int x, int y) {
  mouse.move_to(x, y);
}

void Pc::mouse_button(host::MouseButton button, bool down) {
  mouse.set_button(static_cast<int>(button), down);
}

// Most ticks come with nothing else waiting: the timer's routine runs at once, and the round
// goes on only if something came in meanwhile.
void Pc::tick() {
  if (pending_ticks_ != 0 || !interrupts.enabled() || delivering_) {
    ++pending_ticks_;
    deliver_pending();
    return;
  }
  delivering_ = true;
  music.timer_tick(interrupts);
  if (pending_ticks_ != 0 || keyboard.has_pending()) deliver_waiting();
  delivering_ = false;
}

// Hardware requests reach their handlers only while the CPU takes interrupts; those that come
// in meanwhile wait, in order per device, as the interrupt controller holds them.
void Pc::deliver_round() {
  delivering_ = true;
  deliver_waiting();
  delivering_ = false;
}

void Pc::deliver_waiting() {
  while (pending_ticks_ > 0) {
    --pending_ticks_;
    music.timer_tick(interrupts);
  }
  while (keyboard.has_pending()) {
    keyboard.latch_next();
    Regs r;
    interrupts.raise(0x09, r);
  }
}

}  // namespace velmo::platform
