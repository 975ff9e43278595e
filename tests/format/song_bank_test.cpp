#include "format/song_bank.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmo::format::song_bank {
namespace {

using Kind = Event::Kind;

Song two_notes() {
  Song s{.division = 96, .events = {}};
  for (const Event& e :
       {Event{.kind = Kind::tempo, .tempo = 400000}, Event{.kind = Kind::loop},
        Event{.delta = 0x3FFF, .kind = Kind::channel, .status = 0x91, .data1 = 60, .data2 = 99},
        Event{.delta = 200000, .kind = Kind::channel, .status = 0xC2, .data1 = 7},
        Event{.delta = 1, .kind = Kind::end}})
    put_event(s.events, e);
  return s;
}

TEST(SongBankTest, WritesWhatItReadsWithTheTableWhereTheEngineLooksForIt) {
  const std::vector<Song> songs = {two_notes(), Song{.division = 1, .events = {0x00, end_code}}};
  const std::vector<uint8_t> bank = write(songs);
  EXPECT_EQ(bank.size(), bank_size(songs));
  EXPECT_EQ(read(bank), songs);
  // The engine's look-up: the table's words count from its first byte.
  const size_t t = table_offset;
  for (size_t i = 0; i < songs.size(); ++i) {
    const size_t at = t + (bank[t + 1 + 2 * i] | (bank[t + 2 + 2 * i] << 8));
    EXPECT_EQ(at, song_offset(bank, i));
    EXPECT_EQ(bank[at], songs[i].division & 0xFF);
  }
  // Every event decodes to what was put, delta times of up to four bytes included.
  size_t pos = 0;
  EXPECT_EQ(next_event(songs[0].events, pos).tempo, 400000u);
  EXPECT_EQ(next_event(songs[0].events, pos).kind, Kind::loop);
  EXPECT_EQ(
      next_event(songs[0].events, pos),
      (Event{.delta = 0x3FFF, .kind = Kind::channel, .status = 0x91, .data1 = 60, .data2 = 99}));
  EXPECT_EQ(next_event(songs[0].events, pos).delta, 200000u);
}

TEST(SongBankTest, RefusesWhatWouldReadOutsideTheBankOrIsNoSong) {
  // The header, the table at 8 (its byte 0, one word), the song at 11: its division at 11,
  // the length of its events at 13, the events from 15 on: tempo (code at 16, value at 17),
  // loop (21), the note (status at 24, data at 25 and 26), the program, the end.
  const std::vector<uint8_t> good = write(std::vector<Song>{two_notes()});
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"signature", [](auto& b) { b[0] = 'X'; }, "signature"},
      {"version", [](auto& b) { b[4] = 2; }, "version"},
      {"no songs", [](auto& b) { b[5] = 0; }, "song table"},
      {"table past the bank", [](auto& b) { b[5] = 200; }, "song table"},
      {"length past the bytes", [](auto& b) { b[6] = 0xFF; }, "runs past the music bank"},
      {"length past the music bank", [](auto& b) { b.resize(9000), b[7] = 0x21; }, "runs past"},
      {"song offset past the bank", [](auto& b) { b[10] = 0x7F; }, "lies outside"},
      {"events past the bank", [](auto& b) { b[14] = 0x40; }, "runs past the song bank"},
      {"no ticks a quarter", [](auto& b) { b[11] = 0, b[12] = 0; }, "ticks per quarter"},
      {"unknown event", [](auto& b) { b[16] = 0xF5; }, "unknown"},
      {"two loop points",
       [](auto& b) {
         Song s{.division = 1, .events = {0, loop_code, 0, loop_code, 0, end_code}};
         b = write(std::vector<Song>{s});
       },
       "two loop points"},
      {"tempo of 0", [](auto& b) { b[17] = b[18] = b[19] = 0; }, "tempo of 0"},
      {"a data byte of 80h", [](auto& b) { b[25] = 0x80; }, "data byte"},
      {"bytes after the end", [](auto& b) { b[13] += 1, b[6] += 1, b.push_back(0); },
       "after its end"},
      {"an end cut off", [](auto& b) { b[13] -= 1; }, "past the end of its song"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    try {
      read(bytes);
      ADD_FAILURE() << "read";
    } catch (const SongBankError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(SongBankTest, RefusesToWriteABankTooBigForTheMusicBankWithTheSizeItNeeds) {
  Song big{.division = 4, .events = std::vector<uint8_t>(8180, 0)};
  big.events.back() = end_code;
  const std::vector<Song> songs = {big, two_notes()};
  try {
    write(songs);
    ADD_FAILURE() << "written";
  } catch (const SongBankError& e) {
    EXPECT_NE(std::string(e.what()).find("needs " + std::to_string(bank_size(songs)) + " bytes"),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(write(std::vector<Song>{}), SongBankError);
}

}  // namespace
}  // namespace velmo::format::song_bank
