#pragma once
// `velmo music pack|info`: its options (filled by cli.cpp) and what it does.

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace velmo::app {

struct MusicOptions {
  std::vector<std::filesystem::path> songs;  // pack: the MIDI files, song 0 first
  std::filesystem::path bank;                // pack: the bank written; info: the bank shown
};

// Return the process exit status: 0 done, 1 an input was refused, the songs do not fit the
// music bank, or a file could not be read or written (then nothing was written).
int run_music_pack(const MusicOptions& options, std::ostream& out, std::ostream& err);
int run_music_info(const MusicOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
