#include "host/sound/fluid_synthesizer.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace velmo::host::sound {

namespace {

// FluidSynth is loaded when music is first asked for, not linked: it pulls in the desktop's
// audio libraries (SDL's among them), which a headless run without sound never loads.
struct Fluid {
#define VELMO_FLUID(name) decltype(&::name) name = nullptr  // NOLINT(bugprone-macro-parentheses)
  VELMO_FLUID(new_fluid_settings);
  VELMO_FLUID(delete_fluid_settings);
  VELMO_FLUID(fluid_settings_setnum);
  VELMO_FLUID(fluid_settings_setint);
  VELMO_FLUID(new_fluid_synth);
  VELMO_FLUID(delete_fluid_synth);
  VELMO_FLUID(fluid_synth_sfload);
  VELMO_FLUID(fluid_synth_noteon);
  VELMO_FLUID(fluid_synth_noteoff);
  VELMO_FLUID(fluid_synth_key_pressure);
  VELMO_FLUID(fluid_synth_cc);
  VELMO_FLUID(fluid_synth_program_change);
  VELMO_FLUID(fluid_synth_channel_pressure);
  VELMO_FLUID(fluid_synth_pitch_bend);
  VELMO_FLUID(fluid_synth_write_float);
  VELMO_FLUID(fluid_set_log_function);
#undef VELMO_FLUID
  std::string error;  // why it could not be loaded
};

template <typename F>
bool bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));  // NOLINT: dlsym's way
  return out != nullptr;
}

Fluid load_fluid() {
  Fluid f;
  void* library = dlopen(VELMO_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    f.error = std::string("FluidSynth cannot be loaded: ") + dlerror();
    return f;
  }
  bool ok = true;
#define VELMO_BIND(name) ok = bind(library, #name, f.name) && ok
  VELMO_BIND(new_fluid_settings);
  VELMO_BIND(delete_fluid_settings);
  VELMO_BIND(fluid_settings_setnum);
  VELMO_BIND(fluid_settings_setint);
  VELMO_BIND(new_fluid_synth);
  VELMO_BIND(delete_fluid_synth);
  VELMO_BIND(fluid_synth_sfload);
  VELMO_BIND(fluid_synth_noteon);
  VELMO_BIND(fluid_synth_noteoff);
  VELMO_BIND(fluid_synth_key_pressure);
  VELMO_BIND(fluid_synth_cc);
  VELMO_BIND(fluid_synth_program_change);
  VELMO_BIND(fluid_synth_channel_pressure);
  VELMO_BIND(fluid_synth_pitch_bend);
  VELMO_BIND(fluid_synth_write_float);
  VELMO_BIND(fluid_set_log_function);
#undef VELMO_BIND
  if (!ok) {
    f.error = "FluidSynth " VELMO_FLUIDSYNTH_LIBRARY " lacks a function velmo calls";
    return f;
  }
  // FluidSynth would print its own lines for a SoundFont it cannot read; the caller says it
  // once.
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
    f.fluid_set_log_function(level, nullptr, nullptr);
  }
  return f;
}

// Loaded once a process; the library stays loaded until the end.
const Fluid& fluid() {
  static const Fluid f = load_fluid();
  return f;
}

int16_t to_sample(float v) {
  const float scaled = std::round(std::clamp(v, -1.0F, 1.0F) * 32767.0F);
  return static_cast<int16_t>(scaled);
}

class FluidSynthesizer final : public Synthesizer {
 public:
  FluidSynthesizer(const Fluid& f, fluid_settings_t* settings, fluid_synth_t* synth)
      : f_(f), settings_(settings), synth_(synth) {}
  ~FluidSynthesizer() override {
    f_.delete_fluid_synth(synth_);
    f_.delete_fluid_settings(settings_);
  }
  FluidSynthesizer(const FluidSynthesizer&) = delete;
  FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;
  FluidSynthesizer(FluidSynthesizer&&) = delete;
  FluidSynthesizer& operator=(FluidSynthesizer&&) = delete;

  void apply(const SynthMessage& m) override {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
      case 0x80:
        f_.fluid_synth_noteoff(synth_, channel, m.data1);
        break;
      case 0x90:
        // A note on of velocity 0 is a note off, which FluidSynth takes it for.
        f_.fluid_synth_noteon(synth_, channel, m.data1, m.data2);
        break;
      case 0xA0:
        f_.fluid_synth_key_pressure(synth_, channel, m.data1, m.data2);
        break;
      case 0xB0:
        f_.fluid_synth_cc(synth_, channel, m.data1, m.data2);
        break;
      case 0xC0:
        f_.fluid_synth_program_change(synth_, channel, m.data1);
        break;
      case 0xD0:
        f_.fluid_synth_channel_pressure(synth_, channel, m.data1);
        break;
      case 0xE0:
        f_.fluid_synth_pitch_bend(synth_, channel, (m.data2 & 0x7F) << 7 | (m.data1 & 0x7F));
        break;
      default:
        break;  // not a channel message
    }
  }

  void render(std::span<int16_t> stereo) override {
    const size_t frames = stereo.size() / 2;
    left_.resize(frames);
    right_.resize(frames);
    if (frames > 0) {
      f_.fluid_synth_write_float(synth_, static_cast<int>(frames), left_.data(), 0, 1,
                                 right_.data(), 0, 1);
    }
    // Converted here rather than by FluidSynth, whose 16-bit output is dithered with noise.
    for (size_t i = 0; i < frames; ++i) {
      stereo[2 * i] = to_sample(left_[i]);
      stereo[2 * i + 1] = to_sample(right_[i]);
    }
  }

 private:
  const Fluid& f_;
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace

std::unique_ptr<Synthesizer> open_fluid_synthesizer(const FluidOptions& options,
                                                    std::string& error) {
  const Fluid& f = fluid();
  if (!f.error.empty()) {
    error = f.error;
    return nullptr;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(options.soundfont, ec)) {
    error = "the SoundFont " + options.soundfont.string() + " does not exist";
    return nullptr;
  }
  fluid_settings_t* settings = f.new_fluid_settings();
  if (settings == nullptr) {
    error = "FluidSynth cannot start";
    return nullptr;
  }
  f.fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);
  f.fluid_settings_setint(settings, "synth.threadsafe-api", options.threads ? 1 : 0);
  // One core and no rendering threads: the order of the work, and so the samples, is fixed.
  f.fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = f.new_fluid_synth(settings);
  if (synth == nullptr) {
    f.delete_fluid_settings(settings);
    error = "FluidSynth cannot start";
    return nullptr;
  }
  auto out = std::make_unique<FluidSynthesizer>(f, settings, synth);
  if (f.fluid_synth_sfload(synth, options.soundfont.c_str(), 1) == FLUID_FAILED) {
    error = "the SoundFont " + options.soundfont.string() + " cannot be read";
    return nullptr;
  }
  return out;
}

}  // namespace velmo::host::sound
