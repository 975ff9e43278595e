#pragma once
// Plays one song of a song bank on the ticks of the music driver's timer: its events at their
// times (the song's tempo against the tick rate), the loop, and the driver's volume and fade,
// which it applies as channel volume (controller 7) on the channels the song uses. It keeps its
// own copy of the song, so that what happens to the music bank later cannot reach it.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "format/song_bank.h"
#include "platform/midi_message.h"
#include "platform/part.h"

namespace velmo::platform {

using MidiOut = std::function<void(const MidiMessage&)>;

class MusicSequencer {
 public:
  static constexpr uint8_t full_volume = 127;
  static constexpr uint32_t default_tick_rate = 60;
  // More events than this in one tick (a song of countless events at no time) play on at the
  // next tick, the song's clock caught up.
  static constexpr int max_events_per_tick = 1024;

  // Ticks of the timer a second: the length of a tick that the song's tempo is measured in.
  void set_tick_rate(uint32_t hz) { tick_rate_ = hz == 0 ? default_tick_rate : hz; }
  uint32_t tick_rate() const { return tick_rate_; }

  // Stops what plays and starts this song (checked by the bank's reader) from its beginning:
  // the events at its time 0 play at once.
  void play(const format::song_bank::Song& song, const MidiOut& out);
  // All notes off on every channel; the song ends.
  void stop(const MidiOut& out);
  // Down to silence over this many ticks from the level it is at, then stops; 0 stops at once.
  void fade(uint16_t ticks, const MidiOut& out);
  // 0 to full_volume; more is full.
  void set_volume(uint16_t volume, const MidiOut& out);
  void tick(const MidiOut& out);

  bool playing() const { return s_.playing; }
  uint8_t volume() const { return s_.volume; }

  void keep_start_state();
  void restart();
  void write_state(StateWriter& out) const;
  // Throws StateDamaged for a state that no song's playing leaves.
  void read_state(StateReader& in);

 private:
  struct Fields;
  static constexpr uint16_t no_loop = 0xFFFF;
  static constexpr uint16_t full_level = 0x8000;

  void play_due(const MidiOut& out);
  void read_delta();
  void send_channel(const format::song_bank::Event& e, const MidiOut& out);
  uint8_t sent_volume(int channel) const;
  void update_volumes(const MidiOut& out);
  void at_end(const MidiOut& out);

  uint32_t tick_rate_ = default_tick_rate;  // the app's setting, not the music's state

  // Everything a song's playing changes, in plain fields, listed once in music_sequencer.cpp.
  struct State {
    std::array<uint8_t, format::song_bank::max_bank_size> song{};  // the copy's events
    std::array<uint8_t, 16> channel_volume{};                      // as the song set it
    std::array<uint8_t, 16> sent{};  // what the synthesizer was told last
    uint64_t budget = 0;  // time not yet played: tick rate x microseconds x song ticks a quarter
    uint32_t tempo = 0;   // microseconds per quarter note
    uint32_t loop_tempo = 0;
    uint32_t delta_left = 0;  // song ticks to the next event
    uint16_t song_size = 0;
    uint16_t division = 0;
    uint16_t pos = 0;  // of the next event's code
    uint16_t loop_pos = no_loop;
    uint16_t channels = 0;  // one bit each channel the song uses
    uint16_t fade_from = full_level;
    uint16_t fade_total = 0;  // 0: no fade
    uint16_t fade_left = 0;
    uint8_t volume = full_volume;
    bool playing = false;
  };
  State s_;
  State kept_;
};

}  // namespace velmo::platform
