#include "app/music_command.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "app/file_io.h"
#include "common/host_files.h"
#include "common/message_text.h"
#include "format/song_bank.h"
#include "host/sound/fluid_synthesizer.h"
#include "host/sound/tick_renderer.h"
#include "host/sound/wav_writer.h"
#include "platform/music_sequencer.h"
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

namespace {

std::optional<std::vector<sb::Song>> read_bank(const std::filesystem::path& bank,
                                               std::ostream& err) {
  const std::optional<std::vector<uint8_t>> bytes =
      read_bytes(bank, sb::max_bank_size, "a song bank", err);
  if (!bytes) return std::nullopt;
  try {
    return sb::read(*bytes);
  } catch (const sb::SongBankError& e) {
    err << "velmo: " << quoted(bank) << ": " << e.what() << '\n';
    return std::nullopt;
  }
}

// The driver's timer: the tick the sequencer and the renderer share.
constexpr uint32_t render_tick_hz = platform::MusicSequencer::default_tick_rate;
// What a song's last notes take to fade out after it ends, in seconds.
constexpr double release_seconds = 2.0;
constexpr double max_render_seconds = 3600.0;

}  // namespace

int run_music_info(const MusicOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<sb::Song>> read = read_bank(o.bank, err);
  if (!read) return 1;
  const std::vector<sb::Song>& songs = *read;
  out << songs.size() << (songs.size() == 1 ? " song, " : " songs, ") << sb::bank_size(songs)
      << " of " << sb::max_bank_size << " bytes\n";
  for (size_t i = 0; i < songs.size(); ++i) out << song_line(i, songs[i]) << '\n';
  return 0;
}

// The song as the driver plays it (the sequencer on its timer's ticks, a loop played round until
// the time is up), each tick's messages rendered at that tick.
int run_music_render(const MusicOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<sb::Song>> songs = read_bank(o.bank, err);
  if (!songs) return 1;
  if (o.song >= songs->size()) {
    err << "velmo: " << quoted(o.bank) << " holds " << songs->size()
        << (songs->size() == 1 ? " song" : " songs") << " (0 to " << songs->size() - 1
        << "), not song " << o.song << '\n';
    return 1;
  }
  const sb::Song& song = (*songs)[o.song];
  const double seconds = o.seconds.value_or(mu::describe(song).seconds + release_seconds);
  if (!(seconds > 0) || seconds > max_render_seconds) {
    err << "velmo: --seconds must lie above 0 and at most " << max_render_seconds << '\n';
    return 1;
  }
  const auto ticks = static_cast<size_t>(std::ceil(seconds * render_tick_hz));
  std::vector<std::vector<host::sound::SynthMessage>> per_tick(ticks);
  size_t now = 0;
  const platform::MidiOut heard = [&](const platform::MidiMessage& m) {
    if (now < per_tick.size()) per_tick[now].push_back({m.status, m.data1, m.data2});
  };
  platform::MusicSequencer sequencer;
  sequencer.set_tick_rate(render_tick_hz);
  sequencer.play(song, heard);
  for (now = 1; now < ticks; ++now) sequencer.tick(heard);

  std::string error;
  host::sound::FluidOptions fluid;
  if (!o.soundfont.empty()) fluid.soundfont = o.soundfont;
  const std::unique_ptr<host::sound::Synthesizer> synth =
      host::sound::open_fluid_synthesizer(fluid, error);
  if (!synth) {
    err << "velmo: no synthesizer: " << printable(error) << "; nothing is written\n";
    return 1;
  }
  const std::vector<int16_t> frames = host::sound::render_ticks(per_tick, *synth, render_tick_hz);
  const std::string problem =
      write_whole_file(o.wav, host::sound::wav_bytes(frames, host::sound::sample_rate));
  if (!problem.empty()) {
    err << "velmo: cannot write " << quoted(o.wav) << ": " << problem << '\n';
    return 1;
  }
  char length[32];
  std::snprintf(length, sizeof length, "%.2f", static_cast<double>(ticks) / render_tick_hz);
  out << "song " << o.song << ": " << length << " s of sound, " << quoted(o.wav) << '\n';
  return 0;
}

}  // namespace velmo::app
