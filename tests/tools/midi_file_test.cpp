#include "tools/music/midi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo::tools::music {
namespace {

namespace sb = format::song_bank;
using Kind = sb::Event::Kind;
using Bytes = std::vector<uint8_t>;

Bytes chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes midi(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes out = chunk("MThd", {0, uint8_t(format), 0, uint8_t(tracks.size()), uint8_t(division >> 8),
                             uint8_t(division)});
  for (const Bytes& t : tracks) {
    const Bytes c = chunk("MTrk", t);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

std::vector<sb::Event> events(const sb::Song& song) {
  std::vector<sb::Event> out;
  size_t pos = 0;
  do out.push_back(sb::next_event(song.events, pos));
  while (out.back().kind != Kind::end);
  return out;
}

sb::Event channel(uint32_t delta, uint8_t status, uint8_t d1, uint8_t d2 = 0) {
  return {.delta = delta, .kind = Kind::channel, .status = status, .data1 = d1, .data2 = d2};
}

TEST(MidiFileTest, MergesTheTracksInTimeWithRunningStatusTempoAndTheLoopMarker) {
  const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo 500000
                           0x60, 0xFF, 0x06, 0x04, 'L',  'o',  'o',  'P',  // marker at 96
                           0x00, 0xFF, 0x2F, 0x00};
  const Bytes melody = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,  // sysex: skipped
                        0x00, 0xC1, 0x05,                    // program
                        0x30, 0x91, 60,   100,               // note on at 48
                        0x30, 62,   90,                      // running status, at 96
                        0x81, 0x00, 0x81, 60,   0,           // off at 224
                        0x20, 0xFF, 0x2F, 0x00};             // ends at 256
  const Bytes drums = {0x40, 0x99, 36, 127, 0x30, 0xB9, 111, 0, 0x00, 0xFF, 0x2F, 0x00};
  const sb::Song song = read_midi_file(midi(1, 96, {conductor, melody, drums}));
  EXPECT_EQ(song.division, 96);
  const std::vector<sb::Event> expected = {
      {.kind = Kind::tempo, .tempo = 500000},
      channel(0, 0xC1, 5),
      channel(48, 0x91, 60, 100),
      channel(16, 0x99, 36, 127),
      {.delta = 32, .kind = Kind::loop},  // the marker; the controller 111 after it is dropped
      channel(0, 0x91, 62, 90),
      channel(128, 0x81, 60, 0),
      {.delta = 32, .kind = Kind::end}};
  EXPECT_EQ(events(song), expected);
  sb::check_events(song.events);
}

TEST(MidiFileTest, RefusesWhatIsNoMidiFileOfTicks) {
  const Bytes track = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
  Bytes cut = midi(0, 96, {track});
  cut.resize(cut.size() - 3);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no header", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "MThd"},
      {"format 2", midi(2, 96, {track}), "format 2"},
      {"SMPTE time", midi(0, 0xE728, {track}), "SMPTE"},
      {"no running status", midi(0, 96, {Bytes{0x00, 60, 100}}), "running status"},
      {"a cut track", midi(0, 96, {Bytes{0x00, 0x90, 60}}), "ends inside"},
      {"a chunk past the end", cut, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_midi_file(c.bytes);
      ADD_FAILURE() << "read";
    } catch (const MidiFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmo::tools::music
