#pragma once
// What makes the music's sound: takes MIDI channel messages and renders 16-bit stereo frames
// at its sample rate. The hosts know only this; one file knows the synthesizer behind it.

#include <cstdint>
#include <span>

namespace velmo::host::sound {

// One MIDI channel message (the host's copy of the driver's, which lives above the host).
struct SynthMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;

  friend bool operator==(const SynthMessage&, const SynthMessage&) = default;
};

inline constexpr int sample_rate = 44100;

class Synthesizer {
 public:
  virtual ~Synthesizer() = default;
  virtual void apply(const SynthMessage& message) = 0;
  // Fills `stereo` (left, right, left, ...) with the frames that come next.
  virtual void render(std::span<int16_t> stereo) = 0;
};

// The sound of no synthesizer: the game plays on, silent.
class SilentSynthesizer final : public Synthesizer {
 public:
  void apply(const SynthMessage& /*message*/) override {}
  void render(std::span<int16_t> stereo) override {
    for (int16_t& s : stereo) s = 0;
  }
};

}  // namespace velmo::host::sound
