// The palette: DAC entries from palette words, the retrace wait before the DAC is programmed,
// and the palette statement's modes, fills and fades, watched at the DAC ports and read back
// through the VGA model. Headless time moves one tick per wait-loop iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/services/ticks.h"
#include "engine/statements/statements.h"
#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = layout::sb;
using Dac = std::array<std::array<uint8_t, 3>, 16>;
using Palette = std::array<uint16_t, 16>;

constexpr uint16_t status_port = 0x3DA;
constexpr uint16_t index_port = 0x3C8;
constexpr uint16_t data_port = 0x3C9;

Palette uniform(uint16_t word) {
  Palette p;
  p.fill(word);
  return p;
}

// The colours as the DAC holds them after set_dac_entry of each word.
Dac dac_of(const Palette& p) {
  Dac d{};
  for (size_t i = 0; i < 16; ++i) {
    d[i] = {static_cast<uint8_t>(((p[i] >> 4) & 15) * 4),
            static_cast<uint8_t>(((p[i] >> 8) & 15) * 4), static_cast<uint8_t>((p[i] & 15) * 4)};
  }
  return d;
}

// Stands between the engine and the VGA on the DAC and status ports: logs every access and,
// when the last component of entry 15 is written, takes the DAC's 16 entries from the VGA.
// The status port answers from `status` while it lasts, then alternates as the VGA does.
class PortWatch : public platform::PortDevice {
 public:
  struct Access {
    uint16_t port;
    uint8_t value;
    bool write;
    bool interrupts_enabled;
  };
  struct Shown {
    Dac dac;
    uint64_t clock;    // when the DAC was programmed
    int status_reads;  // since the previous programming
  };

  PortWatch(platform::Pc& pc, const host::HeadlessHost& host) : pc_(pc), host_(host) {
    pc.io.attach(index_port, data_port, this);
    pc.io.attach(status_port, status_port, this);
  }

  std::vector<uint8_t> status;
  std::vector<Access> log;
  std::vector<Shown> shown;

  uint8_t port_in(uint16_t port) override {
    uint8_t v = 0;
    if (port == status_port) {
      ++status_reads_;
      if (!status.empty()) {
        v = status.front();
        status.erase(status.begin());
      } else {
        v = pc_.vga.port_in(port);
      }
    } else {
      v = pc_.vga.port_in(port);
    }
    log.push_back({port, v, false, pc_.interrupts.enabled()});
    return v;
  }
  void port_out(uint16_t port, uint8_t value) override {
    log.push_back({port, value, true, pc_.interrupts.enabled()});
    pc_.vga.port_out(port, value);
    if (port == index_port) index_ = value;
    if (port == data_port && index_ == 15 && ++components_ == 3) {
      Dac d{};
      for (int i = 0; i < 16; ++i) d[i] = pc_.vga.dac_entry(i);
      shown.push_back({d, host_.clock(), status_reads_});
      status_reads_ = 0;
    }
    if (port == index_port) components_ = 0;
  }

 private:
  platform::Pc& pc_;
  const host::HeadlessHost& host_;
  uint8_t index_ = 0;
  int components_ = 0;
  int status_reads_ = 0;
};

// A machine in mode 12h with the tick handler hooked, as start-up leaves it, and the ports
// watched. Statements run from source placed in the script buffer.
class Machine {
 public:
  Machine() : session_(quiet_options(out_)) {
    platform::Regs r;
    r.ax = 0x0012;
    pc().int86(0x10, r);
    engine::hook_interrupts(e());
    watch_ = std::make_unique<PortWatch>(pc(), session_.host());
  }

  engine::Engine& e() { return session_.engine(); }
  platform::Pc& pc() { return session_.pc(); }
  PortWatch& watch() { return *watch_; }
  uint64_t clock() { return session_.host().clock(); }

  Palette words(uint16_t table) {
    Palette p;
    for (int i = 0; i < 16; ++i) p[i] = e().ds.word(static_cast<uint16_t>(table + 2 * i));
    return p;
  }
  void set_words(uint16_t table, const Palette& p) {
    for (int i = 0; i < 16; ++i) e().ds.set_word(static_cast<uint16_t>(table + 2 * i), p[i]);
  }
  Dac dac() {
    Dac d{};
    for (int i = 0; i < 16; ++i) d[i] = pc().vga.dac_entry(i);
    return d;
  }
  void set_mode_flags(uint8_t f) { e().ds.set_byte(sb::mode_flags, f); }

  // Runs one statement written in source form through its handler in the statement table.
  void run(const std::string& statement) {
    const Bytes script = assemble_script(".code\n" + statement + "\nEND\n");
    ASSERT_FALSE(script.empty());
    std::memcpy(pc().memory.ram_segment(layout::data_segment), script.data(), script.size());
    const uint16_t code = static_cast<uint16_t>(script[0] | script[1] << 8);
    ASSERT_EQ(script.at(code), 0x04);
    const engine::StatementFn handler =
        engine::ext_statement_handlers.at(script.at(code + 1u) - engine::first_extended_code);
    ASSERT_NE(handler, nullptr);
    const engine::StatementResult r = handler(e(), static_cast<uint16_t>(code + 2));
    EXPECT_EQ(script.at(r.position), 0x00) << "the statement ends at the END byte";
  }

 private:
  std::ostringstream out_;
  app::Session session_;
  std::unique_ptr<PortWatch> watch_;
};

const Palette picture{0x0000, 0x0F00, 0x00F0, 0x000F, 0x0123, 0x0456, 0x0789, 0x0ABC,
                      0x0DEF, 0x0FED, 0x0CBA, 0x0987, 0x0654, 0x0321, 0x0F0F, 0x0FFF};

TEST(SetDacEntry, ScalesEachComponentByFourAndDropsTheTopBits) {
  struct Case {
    uint8_t index;
    uint16_t word;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {
      {0, 0x0000, {0, 0, 0}},  {1, 0x0FFF, {60, 60, 60}}, {2, 0x0F37, {12, 60, 28}},
      {7, 0x0010, {4, 0, 0}},  {8, 0x0100, {0, 4, 0}},    {9, 0x0001, {0, 0, 4}},
      {15, 0xF000, {0, 0, 0}}, {12, 0xAB12, {4, 44, 8}},  {200, 0x0E5D, {20, 56, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Machine m;
    const auto next = m.pc().vga.dac_entry(c.index + 1);
    engine::set_dac_entry(m.e(), c.index, c.word);
    EXPECT_EQ(m.pc().vga.dac_entry(c.index), c.rgb);
    EXPECT_EQ(m.pc().vga.dac_entry(c.index + 1), next) << "only its own entry";
  }
}

TEST(SetDacEntry, HoldsInterruptsOffForTheThreeComponentsOnly) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    Machine m;
    if (!enabled) m.pc().cli();
    engine::set_dac_entry(m.e(), 5, 0x0123);
    const auto& log = m.watch().log;
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].port, index_port);
    EXPECT_EQ(log[0].value, 5);
    EXPECT_EQ(log[0].interrupts_enabled, enabled);
    const uint8_t order[] = {8, 4, 12};  // red, green, blue
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_EQ(log[i].port, data_port);
      EXPECT_EQ(log[i].value, order[i - 1]);
      EXPECT_FALSE(log[i].interrupts_enabled);
    }
    EXPECT_EQ(m.pc().interrupts.enabled(), enabled) << "the state is restored";
  }
}

TEST(ShowPalette, StartsAtTheBeginningOfARetrace) {
  struct Case {
    std::vector<uint8_t> status;
    int reads;
  };
  // Bit 3 is the retrace; the other bits do not count.
  const Case cases[] = {
      {{0x00, 0x08}, 2},
      {{0x08, 0x00, 0x08}, 3},
      {{0x08, 0x09, 0x08, 0x01, 0x00, 0xF7, 0x09}, 7},
      {{0xF7, 0xF7, 0xF7, 0x08}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reads);
    Machine m;
    m.set_words(layout::shown_palette, picture);
    m.watch().status = c.status;
    engine::show_palette(m.e());
    const auto& log = m.watch().log;
    ASSERT_EQ(m.watch().shown.size(), 1u);
    EXPECT_EQ(m.watch().shown[0].status_reads, c.reads);
    // Every read comes before the first DAC write; then 16 entries in order.
    ASSERT_EQ(log.size(), static_cast<size_t>(c.reads) + 64);
    for (int i = 0; i < c.reads; ++i) EXPECT_EQ(log[i].port, status_port);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(log[c.reads + 4 * i].port, index_port);
      EXPECT_EQ(log[c.reads + 4 * i].value, i);
    }
    EXPECT_EQ(m.dac(), dac_of(picture));
  }
}

TEST(PaletteStatement, SetShowsTheTargetAtOnce) {
  struct Case {
    std::string statement;
    uint8_t mode_flags;
    Palette shown;   // on the DAC and in shown_palette afterwards
    Palette stored;  // the stored palette afterwards
  };
  const Case cases[] = {
      {"PALETTE 2", 0, picture, picture},
      {"PALETTE 2, 0x0FFF", 0, uniform(0x0FFF), picture},
      {"PALETTE 2, 0", 0, uniform(0), picture},
      {"PALETTE 2, 0x0FFF", 0x10, uniform(0x0FFF), uniform(0x0FFF)},
      {"PALETTE 2, 0x0FFF", 0xEF, uniform(0x0FFF), picture},  // only bit 10h keeps the fill
      {"PALETTE 2, \"x\"", 0, picture, picture},
      {"PALETTE 2, { }", 0x10, picture, picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement + " flags " + std::to_string(c.mode_flags));
    Machine m;
    m.set_words(sb::palette, picture);
    m.set_mode_flags(c.mode_flags);
    m.run(c.statement);
    ASSERT_EQ(m.watch().shown.size(), 1u);
    EXPECT_EQ(m.dac(), dac_of(c.shown));
    EXPECT_EQ(m.words(layout::shown_palette), c.shown);
    EXPECT_EQ(m.words(sb::palette), c.stored);
    EXPECT_EQ(m.clock(), 0u) << "setting does not wait";
  }
}

TEST(PaletteStatement, SetPassesTheTopBitsOnButNeverToTheDac) {
  Machine m;
  Palette p = picture;
  for (uint16_t& w : p) w |= 0xA000;
  m.set_words(sb::palette, p);
  m.run("PALETTE 2");
  EXPECT_EQ(m.words(layout::shown_palette), p);
  EXPECT_EQ(m.dac(), dac_of(picture));
}

// Each step moves every component one unit towards its target, waits one tick (a delay of 2)
// and programs the DAC at the next retrace.
TEST(PaletteStatement, FadeTakesSixteenStepsOfOneTick) {
  Machine m;
  m.set_words(layout::shown_palette, uniform(0x0000));
  m.set_words(sb::palette, uniform(0x0F37));
  m.run("PALETTE 3");
  const auto& shown = m.watch().shown;
  ASSERT_EQ(shown.size(), 16u);
  for (size_t step = 1; step <= 16; ++step) {
    SCOPED_TRACE(step);
    const auto s = static_cast<uint8_t>(step);
    const uint8_t red = s < 3 ? s : 3;
    const uint8_t green = s < 15 ? s : 15;
    const uint8_t blue = s < 7 ? s : 7;
    for (const auto& rgb : shown[step - 1].dac) {
      EXPECT_EQ(rgb, (std::array<uint8_t, 3>{static_cast<uint8_t>(red * 4),
                                             static_cast<uint8_t>(green * 4),
                                             static_cast<uint8_t>(blue * 4)}));
    }
    EXPECT_EQ(shown[step - 1].clock, step) << "one tick before each step's programming";
    EXPECT_GE(shown[step - 1].status_reads, 2) << "each step waits for a retrace";
  }
  EXPECT_EQ(m.clock(), 16u);
  EXPECT_EQ(m.words(layout::shown_palette), uniform(0x0F37));
  EXPECT_EQ(m.words(sb::palette), uniform(0x0F37));
}

TEST(PaletteStatement, FadeMovesEachComponentOnItsOwnBothWays) {
  // From the picture to its own reverse: some components rise, some fall, some stay.
  Palette reverse;
  for (size_t i = 0; i < 16; ++i) reverse[i] = picture[15 - i];
  Palette from = picture;
  for (uint16_t& w : from) w |= 0x5000;  // dropped by the first step
  Machine m;
  m.set_words(layout::shown_palette, from);
  m.set_words(sb::palette, reverse);
  m.run("PALETTE 3");
  const auto& shown = m.watch().shown;
  ASSERT_EQ(shown.size(), 16u);
  for (size_t step = 1; step <= 16; ++step) {
    for (size_t i = 0; i < 16; ++i) {
      for (size_t k = 0; k < 3; ++k) {
        const int start = dac_of(picture)[i][k] / 4;
        const int end = dac_of(reverse)[i][k] / 4;
        const int moved = std::min<int>(static_cast<int>(step), std::abs(end - start));
        const int expect = start + (end > start ? moved : -moved);
        EXPECT_EQ(shown[step - 1].dac[i][k], expect * 4)
            << "step " << step << " entry " << i << " component " << k;
      }
    }
  }
  EXPECT_EQ(m.words(layout::shown_palette), reverse);
}

TEST(PaletteStatement, FadeToWhatIsShownStillTakesEverySteps) {
  Machine m;
  m.set_words(layout::shown_palette, picture);
  m.set_words(sb::palette, picture);
  m.run("PALETTE 3");
  ASSERT_EQ(m.watch().shown.size(), 16u);
  for (const auto& s : m.watch().shown) EXPECT_EQ(s.dac, dac_of(picture));
  EXPECT_EQ(m.clock(), 16u);
}

// A fill is the fade's target; with bit 10h clear the stored palette comes back afterwards, so
// a later fade without a fill returns to the picture.
TEST(PaletteStatement, FadeToAFillAndBack) {
  for (const uint8_t flags : {uint8_t{0}, uint8_t{0x10}}) {
    SCOPED_TRACE(flags);
    Machine m;
    m.set_words(layout::shown_palette, picture);
    m.set_words(sb::palette, picture);
    m.set_mode_flags(flags);
    m.run("PALETTE 3, 0");
    EXPECT_EQ(m.dac(), dac_of(uniform(0)));
    EXPECT_EQ(m.words(sb::palette), flags != 0 ? uniform(0) : picture);
    m.run("PALETTE 3");
    EXPECT_EQ(m.dac(), dac_of(flags != 0 ? uniform(0) : picture));
    EXPECT_EQ(m.clock(), 32u);
  }
}

TEST(PaletteStatement, OtherModesSetAVideoMode) {
  struct Case {
    std::string statement;
    uint8_t mode;
  };
  const Case cases[] = {
      {"PALETTE 0", 0x12}, {"PALETTE 1", 0x03}, {"PALETTE 7", 0x12}, {"PALETTE 0xFFFF", 0x12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Machine m;
    m.e().ds.set_byte(layout::saved_video_mode, 0x03);
    m.set_words(sb::palette, picture);
    m.set_words(layout::shown_palette, picture);
    engine::show_palette(m.e());
    m.pc().vga.plane(2)[100] = 0x5A;
    m.run(c.statement);
    EXPECT_EQ(m.pc().video_bios.current_mode(), c.mode);
    if (c.mode == 0x12) {
      EXPECT_EQ(m.pc().vga.plane(2)[100], 0) << "the mode set clears the screen";
    }
    EXPECT_NE(m.dac(), dac_of(picture)) << "the BIOS loads its own colours";
    EXPECT_EQ(m.words(sb::palette), picture);
    EXPECT_EQ(m.words(layout::shown_palette), picture);
  }
}

// Through the interpreter: the statement is in the table, and a fade paces the run.
TEST(PaletteStatement, RunsFromAScript) {
  EngineHarness h;
  const ScriptRun r = h.run(assemble_script(
      ".code\nLET mode_flags = 0x10\nPALETTE 3, 0x0F37\nLET mode_flags = 0\nPALETTE 2, 0\nEND\n"));
  ASSERT_EQ(r.status, engine::ExitStatus::ok) << r.diagnostics;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(r.word(static_cast<uint16_t>(sb::palette + 2 * i)), 0x0F37);
    EXPECT_EQ(r.word(static_cast<uint16_t>(layout::shown_palette + 2 * i)), 0);
  }
  EXPECT_GE(h.session().host().clock(), 16u);
}

}  // namespace
}  // namespace velmo::test
