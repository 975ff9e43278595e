#pragma once
// One MIDI channel message as the music driver sends it to whatever makes the sound. The
// driver sends them while it handles a call or a tick of its timer; the sound output applies
// them at that moment of the game's clock.

#include <cstdint>

namespace velmo::platform {

struct MidiMessage {
  uint8_t status = 0;  // 80h to EFh: the kind in the high four bits, the channel in the low
  uint8_t data1 = 0;
  uint8_t data2 = 0;  // 0 for the kinds of one data byte (program, channel pressure)

  friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

}  // namespace velmo::platform
