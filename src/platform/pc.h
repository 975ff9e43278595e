#pragma once
// The small PC: memory, ports, interrupt table and the devices and resident services the
// engine was written for, wired together as on the machine. It is the host's Machine: the
// host delivers key bytes, pointer state and ticks into it at poll and wait points.

#include <cstdint>
#include <tuple>
#include <vector>

#include "host/host.h"
#include "platform/bios_keyboard.h"
#include "platform/dos.h"
#include "platform/ems_manager.h"
#include "platform/interrupts.h"
#include "platform/io_bus.h"
#include "platform/keyboard_controller.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/music_driver.h"
#include "platform/part.h"
#include "platform/regs.h"
#include "platform/vga.h"
#include "platform/video_bios.h"

namespace velmo::platform {

struct PcConfig {
  uint8_t initial_video_mode = 0x03;
  bool mouse_driver = true;
  EmsConfig ems;
  DosConfig dos;
  // The DOS/V keyboard state that the program finds at start.
  uint16_t shift_status = 0;
  bool shift_display_shown = true;
  // Glyphs of the font service; none gives blank patterns. Kept by the caller while the PC lives.
  host::FontSource* fonts = nullptr;
};

class Pc final : public host::Machine {
 public:
  Pc(const PcConfig& config, host::Host& host);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Memory memory;
  IoBus io;
  Interrupts interrupts{memory};
  Vga vga;
  KeyboardController keyboard;
  BiosKeyboard bios_keyboard{memory, io};
  MouseDriver mouse;
  EmsManager ems;
  VideoBios video_bios{memory, vga};
  MusicDriver music;
  Dos dos;

  void int86(uint8_t n, Regs& r) { interrupts.raise(n, r); }
  uint8_t in8(uint16_t port) { return io.in8(port); }
  void out8(uint16_t port, uint8_t value) { io.out8(port, value); }
  void out16(uint16_t port, uint16_t value) { io.out16(port, value); }
  void cli() { interrupts.cli(); }
  // Enabling interrupts lets the requests that waited in the meantime through.
  void sti() {
    interrupts.sti();
    deliver_pending();
  }

  // Keeps the machine as it stands; restart() brings it back in microseconds, copying only the
  // memory written since and clearing the VGA planes and expanded memory only if they were used.
  // Both go through the one list of the PC's parts (pc.cpp), which every device member is in.
  // What the host holds (its clock, its schedule) is the host's to restart.
  void keep_start_state();
  void restart();
  void write_state(StateWriter& out) const;
  void read_state(StateReader& in);
  // Each part's state under its name, in the order of the list, and read back from them.
  std::vector<NamedState> part_states() const;
  void read_part_states(const std::vector<NamedState>& states);

  // A poll point of the engine. Most find nothing to deliver and cost the gate's one compare.
  host::HostRequest poll() {
    return host_.gate.turns < host_.gate.poll_from ? host::HostRequest::none : host_.poll(*this);
  }
  // Whether the next poll point would call the host.
  bool poll_has_work() const { return host_.gate.turns >= host_.gate.poll_from; }
  // Counts one interpreter turn; returns the turns so far.
  uint64_t count_turn() { return ++host_.gate.turns; }
  // The top of one iteration of a wait loop.
  host::HostRequest wait() { return host_.wait(*this); }
  // A step of a long drawing done (see host::Host::drawing_progress).
  void drawing_progress(int done, int total) { host_.drawing_progress(*this, done, total); }

  // host::Machine
  void key_byte(uint8_t byte) override;
  void mouse_position(int x, int y) override;
  void mouse_button(host::MouseButton button, bool down) override;
  void tick() override;
  void render(host::Frame& frame) override { vga.render(frame); }
  uint64_t picture_changes() const override { return vga.picture_changes(); }
  uint8_t video_mode() override { return video_bios.current_mode(); }
  bool font_pattern(uint16_t code, int width, int height, std::span<uint8_t> out) override {
    return video_bios.pattern(code, width, height, out);
  }

 private:
  // A handler that enables interrupts itself must not start a nested round of deliveries. The
  // test is inline: the tick's own handler enables them on every tick.
  void deliver_pending() {
    if (interrupts.enabled() && !delivering_) deliver_round();
  }
  void deliver_round();
  // The requests waiting, in order, while delivering_ is set.
  void deliver_waiting();
  struct Parts;
  struct OwnFields;

  host::Host& host_;
  // The requests waiting for interrupts to be enabled: the PC's own part of its state.
  uint32_t pending_ticks_ = 0;
  bool delivering_ = false;
  std::tuple<uint32_t, bool> kept_own_;
};

}  // namespace velmo::platform
