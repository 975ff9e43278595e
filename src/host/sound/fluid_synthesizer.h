#pragma once
// The synthesizer of the window, the headless dump and the tools: FluidSynth with a General
// MIDI SoundFont. FluidSynth itself stays inside fluid_synthesizer.cpp.

#include <filesystem>
#include <memory>
#include <string>

#include "host/sound/synthesizer.h"

namespace velmo::host::sound {

// The SoundFont of a Debian system's small General MIDI set.
inline constexpr const char* default_soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct FluidOptions {
  std::filesystem::path soundfont = default_soundfont;
  // Messages come from another thread than the one that renders (a window's audio callback).
  bool threads = false;
};

// The synthesizer with the SoundFont loaded, or null with the reason in `error`. Without
// threads the same messages always give the same samples.
std::unique_ptr<Synthesizer> open_fluid_synthesizer(const FluidOptions& options,
                                                    std::string& error);

}  // namespace velmo::host::sound
