#pragma once
// `velmo music pack|info|render`: its options (filled by cli.cpp) and what it does.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

namespace velmo::app {

struct MusicOptions {
  std::vector<std::filesystem::path> songs;  // pack: the MIDI files, song 0 first
  std::filesystem::path bank;                // pack: the bank written; info, render: the bank read
  // render: the song, the WAV file, how long (default: the song once, and its notes' release),
  // the SoundFont.
  uint32_t song = 0;
  std::filesystem::path wav{};
  std::optional<double> seconds{};
  std::filesystem::path soundfont{};
};

// Return the process exit status: 0 done, 1 an input was refused, the songs do not fit the
// music bank, or a file could not be read or written (then nothing was written).
int run_music_pack(const MusicOptions& options, std::ostream& out, std::ostream& err);
int run_music_info(const MusicOptions& options, std::ostream& out, std::ostream& err);
// 0 the WAV written; 1 the bank, the song, the SoundFont or the file refused (nothing written).
int run_music_render(const MusicOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
