#include "app/music_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "app/file_io.h"
#include "common/host_files.h"
#include "format/song_bank.h"
#include "tools/music/midi_file.h"
#include "tools/music/song_info.h"

namespace velmo::app {

namespace {

namespace sb = format::song_bank;
namespace mu = tools::music;

// Larger MIDI files could never fit the music bank.
constexpr size_t max_midi_file = size_t{16} << 20;

std::string song_line(size_t number, const sb::Song& song) {
  const mu::SongInfo info = mu::describe(song);
  std::string channels;
  for (int ch = 0; ch < 16; ++ch) {
    if ((info.channels & (1u << ch)) == 0) continue;
    channels += (channels.empty() ? "" : ",") + std::to_string(ch + 1);
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", info.seconds);
  std::string line = "song " + std::to_string(number) + ": " + std::to_string(info.ticks) +
                     " ticks (" + std::to_string(song.division) + " a quarter note), " + seconds +
                     " s, " + std::to_string(info.events) + " events, channels " +
                     (channels.empty() ? "none" : channels) + ", ";
  line += info.loop_tick ? "loops at tick " + std::to_string(*info.loop_tick) : "no loop";
  return line;
}

}  // namespace

int run_music_pack(const MusicOptions& o, std::ostream& out, std::ostream& err) {
  std::vector<sb::Song> songs;
  for (const std::filesystem::path& f : o.songs) {
    const std::optional<std::vector<uint8_t>> bytes =
        read_bytes(f, max_midi_file, "a MIDI file", err);
    if (!bytes) return 1;
    try {
      songs.push_back(mu::read_midi_file(*bytes));
    } catch (const mu::MidiFileError& e) {
      err << "velmo: " << quoted(f) << ": " << e.what() << "; nothing is written\n";
      return 1;
    }
  }
  std::vector<uint8_t> bank;
  try {
    bank = sb::write(songs);
  } catch (const sb::SongBankError& e) {
    err << "velmo: " << e.what() << "; nothing is written\n";
    return 1;
  }
  const std::string problem = write_whole_file(o.bank, bank);
  if (!problem.empty()) {
    err << "velmo: cannot write " << quoted(o.bank) << ": " << problem << '\n';
    return 1;
  }
  out << songs.size() << (songs.size() == 1 ? " song, " : " songs, ") << bank.size() << " of "
      << sb::max_bank_size << " bytes\n";
  return 0;
}

int run_music_info(const MusicOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> bytes =
      read_bytes(o.bank, sb::max_bank_size, "a song bank", err);
  if (!bytes) return 1;
  std::vector<sb::Song> songs;
  try {
    songs = sb::read(*bytes);
  } catch (const sb::SongBankError& e) {
    err << "velmo: " << quoted(o.bank) << ": " << e.what() << '\n';
    return 1;
  }
  out << songs.size() << (songs.size() == 1 ? " song, " : " songs, ") << sb::bank_size(songs)
      << " of " << sb::max_bank_size << " bytes\n";
  for (size_t i = 0; i < songs.size(); ++i) out << song_line(i, songs[i]) << '\n';
  return 0;
}

}  // namespace velmo::app
