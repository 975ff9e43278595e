// The music's way from the driver's messages to samples: a tick's messages are applied at the
// tick, each tick renders its share of the sample rate, the gain glides, and the WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sound/gain_ramp.h"
#include "host/sound/synthesizer.h"
#include "host/sound/tick_renderer.h"
#include "host/sound/wav_writer.h"

namespace velmo::host::sound {
namespace {

// Writes down what it is asked, in order, and renders a constant level.
class LogSynth final : public Synthesizer {
 public:
  std::vector<std::string> log;
  void apply(const SynthMessage& m) override { log.push_back("apply " + std::to_string(m.data1)); }
  void render(std::span<int16_t> stereo) override {
    log.push_back("render " + std::to_string(stereo.size() / 2));
    for (int16_t& s : stereo) s = 1000;
  }
};

TEST(TickRenderer, AppliesATicksMessagesBeforeItsFrames) {
  LogSynth synth;
  TickRenderer renderer(synth, 60);
  std::vector<int16_t> out;
  renderer.post({0x90, 60, 100});
  renderer.post({0xB0, 7, 0});
  renderer.tick(out);
  renderer.tick(out);
  renderer.post({0x80, 62, 0});
  renderer.tick(out);
  const std::vector<std::string> expected = {"apply 60",   "apply 7",  "render 735",
                                             "render 735", "apply 62", "render 735"};
  EXPECT_EQ(synth.log, expected);
  EXPECT_EQ(out.size(), 3u * 735 * 2);
}

// A second of ticks is exactly a second of frames, each tick the rate's share or one more.
TEST(TickRenderer, CarriesTheRemainderFromTickToTick) {
  for (const uint32_t hz : {1u, 7u, 60u, 70u, 1000u}) {
    LogSynth synth;
    TickRenderer renderer(synth, hz);
    std::vector<int16_t> out;
    size_t smallest = SIZE_MAX;
    size_t largest = 0;
    for (uint32_t t = 0; t < 2 * hz; ++t) {
      const size_t before = out.size();
      renderer.tick(out);
      const size_t frames = (out.size() - before) / 2;
      smallest = std::min(smallest, frames);
      largest = std::max(largest, frames);
    }
    EXPECT_EQ(out.size(), 2u * 2 * sample_rate) << hz << " Hz";
    EXPECT_EQ(smallest, sample_rate / hz) << hz << " Hz";
    EXPECT_LE(largest - smallest, 1u) << hz << " Hz";
  }
}

TEST(TickRenderer, RendersAStreamOfTicksOffline) {
  LogSynth synth;
  const std::vector<std::vector<SynthMessage>> ticks = {{{0x90, 1, 1}}, {}, {{0x80, 2, 0}}};
  const std::vector<int16_t> out = render_ticks(ticks, synth, 100);
  const std::vector<std::string> expected = {"apply 1", "render 441", "render 441", "apply 2",
                                             "render 441"};
  EXPECT_EQ(synth.log, expected);
  EXPECT_EQ(out.size(), 3u * 441 * 2);
}

// The gain glides from 0 (the start) to its target and back, never by more than a step.
TEST(GainRamp, GlidesWithoutAJump) {
  GainRamp gain(0.5);
  std::vector<int16_t> frames(2 * 2 * GainRamp::ramp_frames, 10000);
  gain.apply(frames);
  EXPECT_LT(frames[0], 100);
  EXPECT_EQ(frames[1], frames[0]);  // both channels alike
  for (size_t i = 2; i < frames.size(); i += 2) {
    EXPECT_LE(frames[i] - frames[i - 2], 10000 / GainRamp::ramp_frames + 1) << i;
  }
  EXPECT_TRUE(gain.settled());
  EXPECT_EQ(frames.back(), 5000);

  gain.set_target(0.0);  // mute
  std::vector<int16_t> more(2 * 2 * GainRamp::ramp_frames, 10000);
  gain.apply(more);
  EXPECT_GT(more[0], 4900);
  EXPECT_EQ(more.back(), 0);
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
  return v;
}

TEST(WavWriter, WritesSixteenBitStereoPcm) {
  const std::vector<int16_t> frames = {1, -1, 0x1234, -32768};
  const std::vector<uint8_t> wav = wav_bytes(frames, 44100);
  ASSERT_EQ(wav.size(), 44u + 8);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(le(wav, 4, 4), 36u + 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le(wav, 16, 4), 16u);
  EXPECT_EQ(le(wav, 20, 2), 1u);  // PCM
  EXPECT_EQ(le(wav, 22, 2), 2u);  // channels
  EXPECT_EQ(le(wav, 24, 4), 44100u);
  EXPECT_EQ(le(wav, 28, 4), 44100u * 4);
  EXPECT_EQ(le(wav, 32, 2), 4u);
  EXPECT_EQ(le(wav, 34, 2), 16u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(le(wav, 40, 4), 8u);
  const std::vector<uint8_t> data(wav.begin() + 44, wav.end());
  EXPECT_EQ(data, (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80}));
}

}  // namespace
}  // namespace velmo::host::sound
