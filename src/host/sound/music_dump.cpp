#include "host/sound/music_dump.h"

#include "host/sound/wav_writer.h"

namespace velmo::host::sound {

MusicDump::MusicDump(std::unique_ptr<Synthesizer> synth, uint32_t tick_hz, double gain)
    : synth_(std::move(synth)), renderer_(*synth_, tick_hz), gain_(gain) {}

void MusicDump::ticked() {
  const size_t start = frames_.size();
  renderer_.tick(frames_);
  gain_.apply(std::span<int16_t>(frames_).subspan(start));
}

std::vector<uint8_t> MusicDump::wav() const {
  return wav_bytes(frames_, sample_rate);
}

}  // namespace velmo::host::sound
