#pragma once
// The resident music driver, as far as the engine meets it: an entry on INT D0h that takes a
// function number in AL and a parameter or far pointer in BX (ES:BX for function 0, DS:BX for
// function 4), and a timer that raises INT D1h on every tick. Its music is outside velmo's
// scope; every call is reported to an observer (the music log).

#include <cstdint>
#include <functional>

#include "platform/interrupts.h"
#include "platform/midi_message.h"
#include "platform/part.h"

namespace velmo::platform {

struct MusicCall {
  uint8_t function = 0;
  uint16_t bx = 0;
  uint16_t es = 0;
  uint16_t ds = 0;
};

class MusicDriver {
 public:
  static constexpr FarPtr entry{0x0010, 0x0C90};

  MusicDriver() = default;
  // Its address is registered with the interrupt table as the routine's context.
  MusicDriver(const MusicDriver&) = delete;
  MusicDriver& operator=(const MusicDriver&) = delete;
  MusicDriver(MusicDriver&&) = delete;
  MusicDriver& operator=(MusicDriver&&) = delete;

  void install(Interrupts& interrupts);
  void set_observer(std::function<void(const MusicCall&)> observer) {
    observer_ = std::move(observer);
  }
  // Where the music goes: every MIDI message the driver plays, at the moment it plays it.
  void set_midi_out(std::function<void(const MidiMessage&)> out) { midi_out_ = std::move(out); }
  // One tick of the driver's timer: INT D1h.
  void timer_tick(Interrupts& interrupts);
  uint64_t calls() const { return calls_; }
  // The calls counted; the observer belongs to whoever set it.
  void keep_start_state() { kept_calls_ = calls_; }
  void restart() { calls_ = kept_calls_; }
  void write_state(StateWriter& out) const { out.put(calls_); }
  void read_state(StateReader& in) { in.get(calls_); }

 private:
  static void service(void* self, Regs& r);
  std::function<void(const MusicCall&)> observer_;
  std::function<void(const MidiMessage&)> midi_out_;
  uint64_t calls_ = 0;
  uint64_t kept_calls_ = 0;
};

}  // namespace velmo::platform
