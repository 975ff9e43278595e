#include "platform/music_sequencer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "format/song_bank.h"

namespace velmo::platform {
namespace {

namespace sb = format::song_bank;
using Kind = sb::Event::Kind;

// A message as the synthesizer gets it, with the tick of the timer it came at.
struct Heard {
  int tick = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  bool operator==(const Heard&) const = default;
};

// GoogleTest looks for this name.
void PrintTo(const Heard& h, std::ostream* os) {  // NOLINT(readability-identifier-naming)
  *os << "{" << h.tick << ", " << std::hex << int{h.status} << ", " << std::dec << int{h.data1}
      << ", " << int{h.data2} << "}";
}

sb::Event note(uint32_t delta, uint8_t status, uint8_t key, uint8_t velocity) {
  return {.delta = delta, .kind = Kind::channel, .status = status, .data1 = key, .data2 = velocity};
}
sb::Event tempo(uint32_t delta, uint32_t microseconds) {
  return {.delta = delta, .kind = Kind::tempo, .tempo = microseconds};
}
sb::Event marker(uint32_t delta, Kind kind) {
  return {.delta = delta, .kind = kind};
}

sb::Song song(uint16_t division, std::initializer_list<sb::Event> events) {
  sb::Song s{.division = division, .events = {}};
  for (const sb::Event& e : events) sb::put_event(s.events, e);
  return s;
}

std::vector<Heard> all_notes_off(int tick) {
  std::vector<Heard> off;
  off.reserve(16);
  for (int ch = 0; ch < 16; ++ch) off.push_back({tick, static_cast<uint8_t>(0xB0 | ch), 123, 0});
  return off;
}

std::vector<Heard> operator+(std::vector<Heard> a, const std::vector<Heard>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct MusicSequencerTest : ::testing::Test {
  // At 60 ticks a second and the default 120 quarter notes a minute, a quarter note lasts 30
  // ticks; with 4 song ticks a quarter, one song tick lasts 7.5.
  MusicSequencerTest() { seq.set_tick_rate(60); }

  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      ++now;
      seq.tick(out);
    }
  }

  MusicSequencer seq;
  int now = 0;
  std::vector<Heard> heard;
  MidiOut out = [this](const MidiMessage& m) {
    heard.push_back({now, m.status, m.data1, m.data2});
  };
};

TEST_F(MusicSequencerTest, PlaysEachEventAtItsTimeUnderTheTempo) {
  seq.play(song(4, {note(0, 0x90, 60, 100), note(4, 0x80, 60, 0), tempo(0, 250000),
                    note(1, 0x91, 64, 90), note(2, 0xC1, 5, 0), marker(2, Kind::end)}),
           out);
  run(80);
  // After the tempo doubles, a song tick lasts 3.75 ticks: the fractions add up (33.75, 41.25,
  // 48.75), each event at the first tick that reaches its time.
  const std::vector<Heard> expected =
      std::vector<Heard>{{0, 0xB0, 7, 100}, {0, 0xB1, 7, 100},  {0, 0x90, 60, 100},
                         {30, 0x80, 60, 0}, {34, 0x91, 64, 90}, {42, 0xC1, 5, 0}} +
      all_notes_off(49);
  EXPECT_EQ(heard, expected);
  EXPECT_FALSE(seq.playing());
}

TEST_F(MusicSequencerTest, LoopsBackToTheLoopPointWithItsTempo) {
  seq.play(song(4, {note(0, 0x90, 60, 100), marker(0, Kind::loop), note(4, 0x90, 62, 100),
                    tempo(0, 250000), note(4, 0x80, 62, 0), marker(0, Kind::end)}),
           out);
  run(100);
  // Each pass: 30 ticks at the loop point's tempo, then 15 at the doubled one.
  const std::vector<Heard> expected = {{0, 0xB0, 7, 100}, {0, 0x90, 60, 100},  {30, 0x90, 62, 100},
                                       {45, 0x80, 62, 0}, {75, 0x90, 62, 100}, {90, 0x80, 62, 0}};
  EXPECT_EQ(heard, expected);
  EXPECT_TRUE(seq.playing());
}

TEST_F(MusicSequencerTest, ALoopOfNoTimePlaysOnceAndEnds) {
  seq.play(song(4, {note(3, 0x90, 60, 100), marker(0, Kind::loop), note(0, 0x80, 60, 0),
                    marker(0, Kind::end)}),
           out);
  run(30);
  const std::vector<Heard> expected =
      std::vector<Heard>{{0, 0xB0, 7, 100}, {23, 0x90, 60, 100}, {23, 0x80, 60, 0}} +
      all_notes_off(23);
  EXPECT_EQ(heard, expected);
}

TEST_F(MusicSequencerTest, FadesTheChannelVolumesThenStops) {
  seq.play(song(4, {note(0, 0xB2, 7, 80), note(0, 0x92, 60, 100), note(40, 0x82, 60, 0),
                    marker(0, Kind::end)}),
           out);
  run(2);
  seq.fade(4, out);
  run(2);
  // A second fade goes on from the level the first reached.
  seq.fade(2, out);
  run(3);
  const std::vector<Heard> expected =
      std::vector<Heard>{{0, 0xB2, 7, 100}, {0, 0xB2, 7, 80}, {0, 0x92, 60, 100},
                         {3, 0xB2, 7, 60},  {4, 0xB2, 7, 40}, {5, 0xB2, 7, 20}} +
      all_notes_off(6);
  EXPECT_EQ(heard, expected);
  EXPECT_FALSE(seq.playing());
}

TEST_F(MusicSequencerTest, VolumeScalesTheSongsChannelVolumes) {
  seq.set_volume(64, out);  // before a song: kept for it
  seq.play(song(4, {note(0, 0x90, 60, 100), note(4, 0xB0, 7, 127), note(4, 0x80, 60, 0),
                    marker(0, Kind::end)}),
           out);
  run(31);
  seq.set_volume(500, out);  // more than full is full
  seq.set_volume(0, out);
  const std::vector<Heard> expected = {{0, 0xB0, 7, 50},
                                       {0, 0x90, 60, 100},
                                       {30, 0xB0, 7, 64},
                                       {31, 0xB0, 7, 127},
                                       {31, 0xB0, 7, 0}};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(seq.volume(), 0);
}

TEST_F(MusicSequencerTest, StopSilencesEveryChannelAndEndsTheSong) {
  seq.play(song(4, {note(0, 0x95, 60, 100), note(4, 0x85, 60, 0), marker(0, Kind::end)}), out);
  run(5);
  seq.stop(out);
  run(40);
  seq.fade(3, out);  // nothing plays: nothing to fade
  run(5);
  const std::vector<Heard> expected =
      std::vector<Heard>{{0, 0xB5, 7, 100}, {0, 0x95, 60, 100}} + all_notes_off(5);
  EXPECT_EQ(heard, expected);
}

TEST_F(MusicSequencerTest, ANewSongSilencesTheOldOneFirst) {
  seq.play(song(4, {note(0, 0x90, 60, 100), note(8, 0x80, 60, 0), marker(0, Kind::end)}), out);
  run(1);
  seq.play(song(4, {note(0, 0x93, 50, 100), marker(1, Kind::end)}), out);
  const std::vector<Heard> expected = std::vector<Heard>{{0, 0xB0, 7, 100}, {0, 0x90, 60, 100}} +
                                      all_notes_off(1) +
                                      std::vector<Heard>{{1, 0xB3, 7, 100}, {1, 0x93, 50, 100}};
  EXPECT_EQ(heard, expected);
}

TEST_F(MusicSequencerTest, RestartBringsBackTheSongWhereItWasKept) {
  seq.play(song(4, {note(0, 0x90, 60, 100), note(4, 0x80, 60, 0), marker(0, Kind::end)}), out);
  run(10);
  seq.keep_start_state();
  StateWriter kept;
  seq.write_state(kept);
  run(40);
  seq.set_volume(3, out);
  seq.restart();
  StateWriter again;
  seq.write_state(again);
  EXPECT_EQ(again.bytes(), kept.bytes());
  EXPECT_TRUE(seq.playing());
  heard.clear();
  run(20);
  EXPECT_EQ(heard, (std::vector<Heard>{{70, 0x80, 60, 0}} + all_notes_off(70)));
}

}  // namespace
}  // namespace velmo::platform
