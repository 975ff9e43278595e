#pragma once
// Standard MIDI Files (format 0 and 1) read into a song of a song bank: the tracks merged in
// time order, running status followed, the tempo meta events kept, system exclusive and the
// other meta events skipped. The loop point is a marker meta event whose text is "loop"
// (any case) or controller 111 on any channel, whichever comes first; the controller itself
// is not played.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "format/song_bank.h"

namespace velmo::tools::music {

// What is wrong with a MIDI file.
struct MidiFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr uint8_t loop_controller = 111;

format::song_bank::Song read_midi_file(std::span<const uint8_t> bytes);

}  // namespace velmo::tools::music
