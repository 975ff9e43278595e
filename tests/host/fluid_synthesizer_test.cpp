// The synthesizer with the General MIDI SoundFont: sound where a note plays, silence where
// none does, the same samples on every run, and a SoundFont that is not there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sound/fluid_synthesizer.h"
#include "host/sound/tick_renderer.h"

namespace velmo::host::sound {
namespace {

constexpr uint32_t tick_hz = 60;
constexpr size_t tick_frames = sample_rate / tick_hz;

// The root mean square of ticks [from, to) of the frames, both channels.
double rms(const std::vector<int16_t>& frames, size_t from, size_t to) {
  double sum = 0;
  const size_t begin = 2 * from * tick_frames;
  const size_t end = std::min(frames.size(), 2 * to * tick_frames);
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(frames[i]) * frames[i];
  return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

std::unique_ptr<Synthesizer> open() {
  std::string error;
  auto synth = open_fluid_synthesizer({}, error);
  EXPECT_NE(synth, nullptr) << error;
  return synth;
}

// Ten ticks of silence, a piano note for 30 ticks, its end; then a flute at channel volume 0
// for 30 ticks, then at full volume for 30.
std::vector<std::vector<SynthMessage>> stream() {
  std::vector<std::vector<SynthMessage>> ticks(240);
  ticks[10] = {{0xC0, 0, 0}, {0x90, 60, 100}};
  ticks[40] = {{0x80, 60, 0}};
  ticks[120] = {{0xC1, 73, 0}, {0xB1, 7, 0}, {0x91, 72, 110}};
  ticks[150] = {{0xB1, 7, 127}};
  ticks[180] = {{0xB1, 123, 0}};  // all notes off
  return ticks;
}

TEST(FluidSynthesizer, SoundsWhereANotePlaysAndIsSilentElsewhere) {
  const auto synth = open();
  ASSERT_NE(synth, nullptr);
  const std::vector<int16_t> frames = render_ticks(stream(), *synth, tick_hz);
  ASSERT_EQ(frames.size(), 2 * 240 * tick_frames);
  struct Window {
    const char* what;
    size_t from, to;
    bool sound;
  };
  const std::vector<Window> windows = {
      {"before the first note", 0, 10, false},
      {"the piano note", 12, 40, true},
      {"long after its end", 100, 120, false},
      {"the flute at channel volume 0", 121, 150, false},
      {"the flute at full volume", 152, 180, true},
      {"after all notes off", 220, 240, false},
  };
  for (const Window& w : windows) {
    const double level = rms(frames, w.from, w.to);
    if (w.sound) {
      EXPECT_GT(level, 100.0) << w.what;
    } else {
      EXPECT_LT(level, 5.0) << w.what;
    }
  }
}

TEST(FluidSynthesizer, GivesTheSameSamplesEveryTime) {
  const auto a = open();
  const auto b = open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::vector<int16_t> first = render_ticks(stream(), *a, tick_hz);
  EXPECT_EQ(first, render_ticks(stream(), *b, tick_hz));
}

TEST(FluidSynthesizer, SaysWhichSoundFontIsMissing) {
  std::string error;
  const auto synth = open_fluid_synthesizer({.soundfont = "/nonexistent/gm.sf2"}, error);
  EXPECT_EQ(synth, nullptr);
  EXPECT_NE(error.find("/nonexistent/gm.sf2"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmo::host::sound
