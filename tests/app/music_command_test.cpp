// `velmo music pack` and `info` on MIDI files that another program wrote (abc2midi, from small
// ABC texts written here), and the bank played back by the driver's sequencer.
#include "app/music_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "format/song_bank.h"
#include "platform/music_sequencer.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "support/wav_rms.h"
#include "tools/music/midi_file.h"

namespace velmo::app {
namespace {

namespace sb = format::song_bank;
using test::TempDir;
using test::wav_rms;

// A MIDI file from ABC text, as abc2midi writes it.
std::filesystem::path abc_to_midi(const TempDir& dir, const std::string& name,
                                  const std::string& abc) {
  dir.write(name + ".abc", abc);
  const std::string command = "abc2midi '" + (dir / (name + ".abc")).string() + "' -o '" +
                              (dir / (name + ".mid")).string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir / (name + ".mid");
}

// Four crotchets at 60 a minute, then a minim: format 0, one track.
const char* const scale = "X:1\nT:Scale\nM:4/4\nL:1/4\nQ:1/4=60\nK:C\nCDEF|G2z2|\n";
// Two voices (format 1, a track each besides the first), looping from the start.
const char* const duet =
    "X:1\nT:Duet\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\n%%MIDI control 111 0\nV:1\ncdef|\nV:2\nC,4|\n";

struct NoteOn {
  int tick = 0;
  int channel = 0;
  int key = 0;
  bool operator==(const NoteOn&) const = default;
};

std::vector<NoteOn> note_ons(const sb::Song& song, int ticks) {
  platform::MusicSequencer seq;
  seq.set_tick_rate(60);
  int now = 0;
  std::vector<NoteOn> heard;
  const platform::MidiOut out = [&](const platform::MidiMessage& m) {
    if ((m.status & 0xF0) == 0x90 && m.data2 != 0) heard.push_back({now, m.status & 0x0F, m.data1});
  };
  seq.play(song, out);
  for (now = 1; now <= ticks; ++now) seq.tick(out);
  return heard;
}

sb::Song tools_song(const std::filesystem::path& midi) {
  const std::vector<uint8_t> bytes = test::read_bytes(midi);
  return tools::music::read_midi_file(bytes);
}

TEST(MusicCommand, PacksMidiFilesOfAnotherProgramIntoABankThatPlaysThem) {
  TempDir dir;
  const MusicOptions o{.songs = {abc_to_midi(dir, "scale", scale), abc_to_midi(dir, "duet", duet)},
                       .bank = dir / "MUSIC.DAT"};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_music_pack(o, out, err), 0) << err.str();
  const std::vector<uint8_t> bank = dir.read("MUSIC.DAT");
  EXPECT_EQ(out.str(), "2 songs, " + std::to_string(bank.size()) + " of 8192 bytes\n");
  const std::vector<sb::Song> songs = sb::read(bank);
  ASSERT_EQ(songs.size(), 2u);

  // A crotchet at 60 a minute lasts 60 ticks; abc2midi starts each note a tick of its own late.
  const std::vector<NoteOn> scale_heard = note_ons(songs[0], 400);
  const std::vector<NoteOn> scale_expected = {
      {1, 0, 60}, {61, 0, 62}, {121, 0, 64}, {181, 0, 65}, {241, 0, 67}};
  EXPECT_EQ(scale_heard, scale_expected);

  // The duet's voices sound together, and it goes round: a bar at 120 a minute is 120 ticks.
  const std::vector<NoteOn> duet_heard = note_ons(songs[1], 250);
  std::vector<int> upper;
  int lower = 0;
  for (const NoteOn& n : duet_heard) n.channel == 0 ? upper.push_back(n.key) : void(++lower);
  EXPECT_EQ(upper, (std::vector<int>{72, 74, 76, 77, 72, 74, 76, 77, 72}));
  EXPECT_EQ(lower, 3);

  std::ostringstream info;
  ASSERT_EQ(run_music_info({.songs = {}, .bank = o.bank}, info, err), 0) << err.str();
  const std::string listing = info.str();
  EXPECT_NE(listing.find("2 songs, " + std::to_string(bank.size()) + " of 8192 bytes\n"),
            std::string::npos)
      << listing;
  // Two bars at 60 a minute, one at 120.
  for (const char* line :
       {"song 0: 3866 ticks (480 a quarter note), 8.05 s, 11 events, channels 1, no loop\n",
        "song 1: 1946 ticks (480 a quarter note), 2.03 s, 11 events, channels 1,2, loops at tick "
        "0\n"})
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
}

// render plays a song as the driver would: the scale's five notes from 0 to 6 s, then silence
// once their release has passed; a song the bank does not hold writes nothing.
TEST(MusicCommand, RenderPlaysOneSongIntoAWavFile) {
  TempDir dir;
  MusicOptions o{.songs = {abc_to_midi(dir, "scale", scale)}, .bank = dir / "MUSIC.DAT"};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_music_pack(o, out, err), 0) << err.str();
  o.wav = dir / "scale.wav";
  o.seconds = 10;
  ASSERT_EQ(run_music_render(o, out, err), 0) << err.str();
  const std::vector<uint8_t> wav = dir.read("scale.wav");
  ASSERT_EQ(wav.size(), 44u + 600u * 735u * 4u);  // 600 ticks of 735 stereo frames
  for (const double at : {0.5, 2.5, 4.5}) EXPECT_GT(wav_rms(wav, at, at + 0.5), 30) << at;
  EXPECT_LT(wav_rms(wav, 9.0, 10.0), 1);

  o.song = 1;
  o.wav = dir / "none.wav";
  std::ostringstream refused;
  EXPECT_EQ(run_music_render(o, out, refused), 1);
  EXPECT_NE(refused.str().find("holds 1 song (0 to 0), not song 1"), std::string::npos)
      << refused.str();
  EXPECT_FALSE(std::filesystem::exists(o.wav));
}

// A game loads the bank as docs/formats.md says and plays it through MUSIC, and the song plays on
// when the game loads something else over the bank; the same game with the offsets left at
// their start plays nothing and says so once.
TEST(MusicCommand, APackedBankPlaysInAGameThroughTheMusicCalls) {
  TempDir dir;
  const MusicOptions o{.songs = {abc_to_midi(dir, "duet", duet)}, .bank = dir / "MUSIC.DAT"};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_music_pack(o, out, err), 0) << err.str();
  const std::string load = R"(
      LET bank_select = 2
      LOAD_DATA "music.dat", 0x200
  )";
  const std::string offsets = R"(
      LET music_data_offset = 0x200
      LET song_table_offset = 0x208
  )";
  const std::string play = R"(
      MUSIC 0, 0
      MUSIC 3, 0
      MUSIC 3, 0
      WAIT 100
      LOAD_DATA "junk.dat", 0x200
      WAIT 100)";
  for (const bool pointed : {true, false}) {
    SCOPED_TRACE(pointed ? "offsets set" : "offsets left at A000h");
    test::EngineHarness h;
    h.add_file("music.dat", dir.read("MUSIC.DAT"));
    h.add_file("junk.dat", std::vector<uint8_t>(300, 0xA5));
    std::string source = ".code\n" + load;
    if (pointed) source += offsets;
    source += play;
    source += "\nEND\n";
    const test::ScriptRun r = h.run(test::assemble_script(source));
    ASSERT_EQ(r.status, engine::ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(h.session().pc().music.sequencer().playing(), pointed);
    if (pointed) {
      EXPECT_EQ(r.diagnostics, "");
    } else {
      EXPECT_EQ(r.diagnostics,
                "velmo: music: the music data at 2B00h:A000h lies outside the music bank; it "
                "plays nothing\n"
                "velmo: music: a song was asked for before a song bank was given; it plays "
                "nothing\n");
    }
  }
}

TEST(MusicCommand, RefusesSongsThatDoNotFitTheMusicBankWithTheSizeTheyNeed) {
  TempDir dir;
  std::string tune = "X:1\nT:Long\nM:4/4\nL:1/8\nK:C\n";
  for (int bar = 0; bar < 160; ++bar) tune += "CDEFGABc|";
  const MusicOptions o{.songs = {abc_to_midi(dir, "long", tune + "\n")}, .bank = dir / "M.DAT"};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_music_pack(o, out, err), 1);
  const sb::Song song = tools_song(o.songs[0]);
  EXPECT_NE(err.str().find("needs " + std::to_string(sb::bank_size(std::vector<sb::Song>{song})) +
                           " bytes; the music bank has 8192; nothing is written"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(o.bank));
}

TEST(MusicCommand, RefusesWhatIsNoMidiFileOrNoBank) {
  TempDir dir;
  dir.write("not.mid", "RIFF and more");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_music_pack({.songs = {dir / "not.mid"}, .bank = dir / "M.DAT"}, out, err), 1);
  EXPECT_NE(err.str().find("not.mid\": not a Standard MIDI File"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "M.DAT"));
  EXPECT_EQ(run_music_info({.songs = {}, .bank = dir / "not.mid"}, out, err), 1);
  EXPECT_NE(err.str().find("no song bank signature"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace velmo::app
