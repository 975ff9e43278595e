#pragma once
// The music of a headless run, rendered tick by tick on its virtual clock (--audio-dump): the
// same run always gives the same samples.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host.h"
#include "host/sound/gain_ramp.h"
#include "host/sound/synthesizer.h"
#include "host/sound/tick_renderer.h"

namespace velmo::host::sound {

class MusicDump final : public TickObserver {
 public:
  MusicDump(std::unique_ptr<Synthesizer> synth, uint32_t tick_hz, double gain);

  void post(const SynthMessage& message) { renderer_.post(message); }
  void ticked() override;

  // The frames so far (left, right, ...), and as a WAV file.
  const std::vector<int16_t>& frames() const { return frames_; }
  std::vector<uint8_t> wav() const;

 private:
  std::unique_ptr<Synthesizer> synth_;
  TickRenderer renderer_;
  GainRamp gain_;
  std::vector<int16_t> frames_;
};

}  // namespace velmo::host::sound
