#include "host/sound/tick_renderer.h"

namespace velmo::host::sound {

void TickRenderer::tick(std::vector<int16_t>& out) {
  for (const SynthMessage& m : pending_) synth_.apply(m);
  pending_.clear();
  const uint32_t due = sample_rate + carry_;
  const uint32_t frames = due / tick_hz_;
  carry_ = due % tick_hz_;
  const size_t start = out.size();
  out.resize(start + 2 * size_t{frames});
  synth_.render(std::span<int16_t>(out).subspan(start));
}

std::vector<int16_t> render_ticks(std::span<const std::vector<SynthMessage>> ticks,
                                  Synthesizer& synth, uint32_t tick_hz) {
  TickRenderer renderer(synth, tick_hz);
  std::vector<int16_t> out;
  for (const std::vector<SynthMessage>& messages : ticks) {
    for (const SynthMessage& m : messages) renderer.post(m);
    renderer.tick(out);
  }
  return out;
}

}  // namespace velmo::host::sound
