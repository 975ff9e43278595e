#pragma once
// How the player wants the music: which SoundFont, how loud, or muted.

#include <cstdint>
#include <filesystem>

#include "host/sound/fluid_synthesizer.h"

namespace velmo::host::sound {

inline constexpr uint32_t default_volume = 100;

struct SoundOptions {
  std::filesystem::path soundfont = default_soundfont;
  uint32_t volume = default_volume;  // 0 to 100, the percentage of the synthesizer's level
  bool mute = false;

  double gain() const { return mute ? 0.0 : volume / 100.0; }
};

}  // namespace velmo::host::sound
