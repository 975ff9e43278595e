#pragma once
// INT 10h: set mode (00h), get mode (0Fh) and the DOS/V font service (1800h). The current mode
// is kept where the BIOS keeps it, in the BIOS data area at 0040:0049.

#include <cstdint>
#include <span>

#include "host/font_source.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/part.h"
#include "platform/vga.h"

namespace velmo::platform {

class VideoBios {
 public:
  static constexpr FarPtr entry{0xF065, 0xF000};

  VideoBios(Memory& memory, Vga& vga);
  // Its address is registered with the interrupt table as the routine's context.
  VideoBios(const VideoBios&) = delete;
  VideoBios& operator=(const VideoBios&) = delete;
  VideoBios(VideoBios&&) = delete;
  VideoBios& operator=(VideoBios&&) = delete;
  // Installs the INT 10h routine and sets the start-up mode (as the machine was left by DOS).
  void install(Interrupts& interrupts, uint8_t initial_mode);
  void set_font_source(host::FontSource* fonts) { fonts_ = fonts; }
  // The mode lives in the BIOS data area, that is memory; the font source is fixed at start.
  void keep_start_state() {}
  void restart() {}
  void write_state(StateWriter&) const {}
  void read_state(StateReader&) {}

  uint8_t current_mode();
  // Mode set as function 00h does it: bit 7 of `mode` keeps video memory.
  void set_mode(uint8_t mode);
  // The font service's pattern of `code`; false when it has none.
  bool pattern(uint16_t code, int width, int height, std::span<uint8_t> out);

 private:
  static void service(void* self, Regs& r);
  void font_service(Regs& r);

  Memory& memory_;
  Vga& vga_;
  host::FontSource* fonts_ = nullptr;
};

}  // namespace velmo::platform
