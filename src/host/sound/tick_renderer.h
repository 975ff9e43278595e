#pragma once
// The music in step with the game's clock: the messages of a tick are applied at that tick,
// then exactly one tick of frames is rendered (the sample rate over the tick rate, the
// remainder carried to the next tick, so that a second of ticks is a second of sound).

#include <cstdint>
#include <span>
#include <vector>

#include "host/sound/synthesizer.h"

namespace velmo::host::sound {

class TickRenderer {
 public:
  TickRenderer(Synthesizer& synth, uint32_t tick_hz) : synth_(synth), tick_hz_(tick_hz) {}

  // A message for the coming tick.
  void post(const SynthMessage& message) { pending_.push_back(message); }
  // Applies the messages posted since the last tick, then appends one tick of frames to `out`.
  void tick(std::vector<int16_t>& out);

 private:
  Synthesizer& synth_;
  uint32_t tick_hz_;
  uint32_t carry_ = 0;  // the sample rate's remainder, in frames times tick_hz
  std::vector<SynthMessage> pending_;
};

// The frames of a stream of ticks, each tick's messages applied at it (an offline render).
std::vector<int16_t> render_ticks(std::span<const std::vector<SynthMessage>> ticks,
                                  Synthesizer& synth, uint32_t tick_hz);

}  // namespace velmo::host::sound
