#include "platform/music_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/song_bank.h"

namespace velmo::platform {
namespace {

namespace sb = format::song_bank;

class MusicDriverTest : public ::testing::Test {
 protected:
  MusicDriverTest() { driver.install(interrupts, memory); }

  Memory memory;
  Interrupts interrupts{memory};
  MusicDriver driver;
};

TEST_F(MusicDriverTest, EveryCallReachesTheObserver) {
  std::vector<MusicCall> seen;
  driver.set_observer([&](const MusicCall& c) { seen.push_back(c); });
  EXPECT_EQ(interrupts.get_vector(0xD0), MusicDriver::entry);

  Regs r;
  r.ax = 0x1200;  // function 0, with junk in AH
  r.bx = 0x0100;
  r.es = 0x3000;
  r.ds = 0x4000;
  interrupts.raise(0xD0, r);
  r.ax = 0x0004;
  r.bx = 0x0200;
  r.es = 0x5000;
  interrupts.raise(0xD0, r);

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].function, 0);
  EXPECT_EQ(seen[0].bx, 0x0100);
  EXPECT_EQ(seen[0].es, 0x3000);
  EXPECT_EQ(seen[0].ds, 0x4000);
  EXPECT_EQ(seen[1].function, 4);
  EXPECT_EQ(seen[1].bx, 0x0200);
  EXPECT_EQ(seen[1].es, 0x5000);
  EXPECT_EQ(driver.calls(), 2u);
}

TEST_F(MusicDriverTest, CountsWithoutAnObserver) {
  Regs r;
  r.ax = 0x0001;
  interrupts.raise(0xD0, r);
  EXPECT_EQ(driver.calls(), 1u);
}

TEST_F(MusicDriverTest, TickRaisesD1WithFreshRegisters) {
  struct Counter {
    int ticks = 0;
    bool fresh = true;
  } counter;
  const FarPtr handler{0x0000, 0x5000};
  interrupts.install_routine(
      handler,
      [](void* self, Regs& r) {
        auto& c = *static_cast<Counter*>(self);
        ++c.ticks;
        c.fresh = c.fresh && r.ax == 0 && r.bx == 0 && r.ds == 0 && r.es == 0;
        r.ax = 0xFFFF;  // must not leak into the next tick
      },
      &counter);

  driver.timer_tick(interrupts);  // nothing hooked yet: the default IRET
  interrupts.set_vector(0xD1, handler);
  for (int i = 0; i < 3; ++i) driver.timer_tick(interrupts);
  EXPECT_EQ(counter.ticks, 3);
  EXPECT_TRUE(counter.fresh);
  EXPECT_EQ(driver.calls(), 0u);

  interrupts.set_vector(0xD1, Interrupts::default_handler);
  driver.timer_tick(interrupts);
  EXPECT_EQ(counter.ticks, 3);
}

constexpr uint16_t bank_segment = 0x2B00;
constexpr uint16_t bank_at = 0x0100;  // where the tests load their bank into the music bank
constexpr uint16_t first_song = bank_at + 8 + 5;  // after the table's byte 0 and two words
constexpr uint16_t inside_table = bank_at + 8 + 1;

// Two songs: 0 holds a note for a quarter (30 ticks at 60 a second), 1 plays one note on
// channel 3.
std::vector<uint8_t> two_song_bank() {
  std::vector<sb::Song> songs(2);
  songs[0].division = songs[1].division = 4;
  using Kind = sb::Event::Kind;
  for (const sb::Event& e :
       {sb::Event{.kind = Kind::channel, .status = 0x90, .data1 = 60, .data2 = 9},
        sb::Event{.delta = 4, .kind = Kind::channel, .status = 0x80, .data1 = 60},
        sb::Event{.kind = Kind::end}})
    sb::put_event(songs[0].events, e);
  for (const sb::Event& e :
       {sb::Event{.kind = Kind::channel, .status = 0x93, .data1 = 70, .data2 = 5},
        sb::Event{.delta = 1, .kind = Kind::end}})
    sb::put_event(songs[1].events, e);
  return sb::write(songs);
}

// A driver wired as the app wires it, with what it sends and says.
struct BankRig {
  BankRig() {
    driver.install(interrupts, memory);
    driver.set_bank(bank_segment, 8192);
    driver.set_tick_rate(60);
    driver.set_midi_out([this](const MidiMessage& m) { heard.push_back(m); });
    driver.set_diagnostics([this](const std::string& text) { told.push_back(text); });
  }

  void load(std::span<const uint8_t> bytes, uint16_t at = bank_at) {
    memory.write_block(bank_segment, at, bytes);
  }
  void call(uint8_t function, uint16_t bx, uint16_t segment = bank_segment) {
    Regs r;
    r.ax = function;
    r.bx = bx;
    r.es = r.ds = segment;
    interrupts.raise(0xD0, r);
  }
  // MUSIC 3: the song the engine finds through the song table at t.
  void play(uint16_t t, uint16_t number) {
    call(4, static_cast<uint16_t>(t + memory.read16(bank_segment, uint16_t(t + 1 + 2 * number))));
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) driver.timer_tick(interrupts);
  }

  Memory memory;
  Interrupts interrupts{memory};
  MusicDriver driver;
  std::vector<MidiMessage> heard;
  std::vector<std::string> told;
};

struct MusicBankTest : ::testing::Test, BankRig {};

TEST_F(MusicBankTest, PlaysTheSongThatTheEnginesLookUpFinds) {
  load(two_song_bank());
  call(0, bank_at);
  play(bank_at + 8, 1);
  ticks(10);
  const std::vector<MidiMessage> expected = {{0xB3, 7, 100}, {0x93, 70, 5}};
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(std::vector<MidiMessage>(heard.begin(), heard.begin() + 2), expected);
  EXPECT_EQ(heard.size(), 2u + 16u);  // then the end's all notes off
  EXPECT_TRUE(told.empty());
}

TEST_F(MusicBankTest, ALoadOverThePlayingSongLeavesItPlaying) {
  load(two_song_bank());
  call(0, bank_at);
  play(bank_at + 8, 0);
  ticks(10);
  load(std::vector<uint8_t>(200, 0x55));
  ticks(20);
  const std::vector<MidiMessage> expected = {{0xB0, 7, 100}, {0x90, 60, 9}, {0x80, 60, 0}};
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(std::vector<MidiMessage>(heard.begin(), heard.begin() + 3), expected);
  EXPECT_TRUE(told.empty());

  // A song asked for in what is no longer a bank plays nothing.
  heard.clear();
  call(4, first_song);
  ticks(40);
  EXPECT_TRUE(heard.empty());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("overwritten"), std::string::npos) << told[0];
}

TEST_F(MusicBankTest, DataThatIsNoSongOfTheBankPlaysNothingAndIsToldOnce) {
  struct Case {
    const char* name;
    std::function<void(BankRig&)> calls;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"the default offsets", [](BankRig& t) { t.call(0, 0xA000), t.call(4, 0xA000); },
       "outside the music bank"},
      {"garbage",
       [](BankRig& t) {
         std::vector<uint8_t> junk(64);
         for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
         t.load(junk);
         t.call(0, bank_at);
       },
       "no song bank"},
      {"an old driver's data",
       [](BankRig& t) {
         t.load(std::vector<uint8_t>{0x10, 0x00, 0x04, 0x00, 0x90, 0x3C, 0x40, 0xFF});
         t.call(0, bank_at);
       },
       "no song bank"},
      {"a song past the table",
       [](BankRig& t) {
         t.load(two_song_bank());
         t.call(0, bank_at);
         t.play(bank_at + 8, 5);
       },
       "none of the song bank's 2"},
      {"a song before a bank", [](BankRig& t) { t.call(4, first_song); }, "before a song bank"},
      {"a bank in another segment",
       [](BankRig& t) {
         t.load(two_song_bank());
         t.call(0, bank_at, 0x2000);
       },
       "outside the music bank"},
      {"a bank running past the music bank",
       [](BankRig& t) {
         t.load(two_song_bank(), 8192 - 20);
         t.call(0, 8192 - 20);
       },
       "runs past the music bank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BankRig t;
    c.calls(t);
    c.calls(t);
    t.call(4, inside_table);
    t.ticks(100);
    EXPECT_TRUE(t.heard.empty());
    EXPECT_FALSE(t.driver.sequencer().playing());
    ASSERT_FALSE(t.told.empty());
    EXPECT_NE(t.told[0].find(c.told), std::string::npos) << t.told[0];
    // Each kind of fault once, however often it comes.
    for (size_t i = 1; i < t.told.size(); ++i) EXPECT_NE(t.told[i], t.told[0]);
  }
}

}  // namespace
}  // namespace velmo::platform
