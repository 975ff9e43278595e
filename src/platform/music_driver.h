#pragma once
// The resident music driver, as the engine meets it: an entry on INT D0h that takes a function
// number in AL and a parameter or far pointer in BX, and a timer that raises INT D1h on every
// tick. It plays velmo's song banks (format/song_bank.h):
//
//   0  ES:BX: the song bank in the music bank, checked and remembered (not copied)
//   2  stop: all notes off
//   3  fade out over BX ticks, then stop
//   4  DS:BX: play this song, which must be one of the remembered bank's (it is copied)
//   6  volume BX, 0 to 127 (more is 127)
//
// Data that is no song bank, or lies outside the music bank, or a song that is none of the
// bank's plays nothing (and stops what played); each kind of fault is told once to the
// diagnostics. Every call is
// also reported to an observer (the music log).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/midi_message.h"
#include "platform/music_sequencer.h"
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

  void install(Interrupts& interrupts, Memory& memory);
  // Where the music bank lies; until it is set, no data is taken.
  void set_bank(uint16_t segment, uint16_t size) {
    bank_segment_ = segment;
    bank_size_ = size;
  }
  void set_tick_rate(uint32_t hz) { sequencer_.set_tick_rate(hz); }
  void set_observer(std::function<void(const MusicCall&)> observer) {
    observer_ = std::move(observer);
  }
  // What the driver has to say about the data it was given (once for each kind of fault).
  void set_diagnostics(std::function<void(const std::string&)> diagnostics) {
    diagnostics_ = std::move(diagnostics);
  }
  // Where the music goes: every MIDI message the driver plays, at the moment it plays it.
  void set_midi_out(std::function<void(const MidiMessage&)> out) { midi_out_ = std::move(out); }
  // One tick of the driver's timer: the music's next step, then INT D1h.
  void timer_tick(Interrupts& interrupts) {
    // Most ticks play no music: the sequencer is called only while a song plays.
    if (sequencer_.playing()) sequencer_.tick(out());
    Regs r;
    interrupts.raise(0xD1, r);
  }
  uint64_t calls() const { return calls_; }
  const MusicSequencer& sequencer() const { return sequencer_; }

  // The calls counted, the bank taken and the song playing; the observer, the diagnostics and
  // the output belong to whoever set them.
  void keep_start_state();
  void restart();
  void write_state(StateWriter& out) const;
  void read_state(StateReader& in);

 private:
  struct Parts;
  enum Fault : uint8_t { outside = 1, not_a_bank = 2, no_bank = 4, not_a_song = 8 };
  static void service(void* self, Regs& r);
  void take_bank(uint16_t segment, uint16_t offset);
  void play(uint16_t segment, uint16_t offset);
  // Refuses a call's data: stops what plays, tells the fault once.
  void refuse(Fault fault, const std::string& text);
  const MidiOut& out() const;

  std::function<void(const MusicCall&)> observer_;
  std::function<void(const std::string&)> diagnostics_;
  MidiOut midi_out_;
  Memory* memory_ = nullptr;
  uint16_t bank_segment_ = 0;
  uint16_t bank_size_ = 0;
  uint8_t told_ = 0;  // the faults told so far: a message, not the machine's state

  MusicSequencer sequencer_;
  uint64_t calls_ = 0;
  uint16_t bank_offset_ = 0;
  bool bank_taken_ = false;
  std::tuple<uint64_t, uint16_t, bool> kept_{};
};

}  // namespace velmo::platform
