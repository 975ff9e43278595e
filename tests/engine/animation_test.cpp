// Animation slots stepping cel programs, the cel descriptors, the composite, and the animation
// statements in scripts. Cel programs are observed through a cel that moves one column of page 1
// up by a row each time it is drawn: the height of the marker trail counts the draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/animation.h"
#include "engine/graphics/cels.h"
#include "engine/graphics/composite.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/pointer.h"
#include "format/cel_program.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/page_machine.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = layout::sb;
using engine::AnimCommand;
using engine::ExitStatus;

constexpr uint16_t anim_base = 0x8000;  // where the animation data lies from start-up on

// --- Building animation data ---------------------------------------------------------------------

Bytes descriptor(std::initializer_list<std::pair<int, int>> bytes_at,
                 std::initializer_list<std::pair<int, int>> words_at = {}) {
  Bytes d(format::cel_descriptor_size, 0);
  for (const auto& [at, v] : bytes_at) d.at(static_cast<size_t>(at)) = static_cast<uint8_t>(v);
  for (const auto& [at, v] : words_at) {
    d.at(static_cast<size_t>(at)) = static_cast<uint8_t>(v);
    d.at(static_cast<size_t>(at) + 1) = static_cast<uint8_t>(v >> 8);
  }
  return d;
}

// A rectangle cel of `kind` with page bits `pages` (bit 0 destination, bit 1 source).
Bytes rect_cel(int kind, int pages, int x1, int y1, int x2, int y2, int to_x, int to_y) {
  return descriptor({{0, kind << 4 | pages}, {1, x1}, {4, x2}, {7, to_x}},
                    {{2, y1}, {5, y2}, {8, to_y}});
}

// Page 1, column c: rows 1 to 399 move up one row.
Bytes shifter(int column) {
  return rect_cel(1, 3, column, 1, column, 399, column, 0);
}

Bytes anim_block(const std::vector<Bytes>& programs, const std::vector<Bytes>& descriptors) {
  Bytes out{static_cast<uint8_t>(programs.size())};
  size_t at = format::cel_descriptor_offset(programs.size(), descriptors.size());
  for (const Bytes& p : programs) {
    out.push_back(static_cast<uint8_t>(at));
    out.push_back(static_cast<uint8_t>(at >> 8));
    at += p.size();
  }
  for (const Bytes& d : descriptors) out.insert(out.end(), d.begin(), d.end());
  for (const Bytes& p : programs) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Descriptors 0 and 12 move column 0, 1 and 13 column 1; 2 to 11 are kinds without a drawing
// (0, 7, 9 and 15 among them), which are skipped.
std::vector<Bytes> counting_cels() {
  std::vector<Bytes> d = {shifter(0), shifter(1), descriptor({{0, 0x70}}), descriptor({{0, 0x93}}),
                          descriptor({{0, 0xF1}})};
  while (d.size() < 12) d.push_back(descriptor({}));
  d.push_back(shifter(0));
  d.push_back(shifter(1));
  return d;
}

class Animator {
 public:
  explicit Animator(const std::vector<Bytes>& programs,
                    const std::vector<Bytes>& descriptors = counting_cels()) {
    const Bytes block = anim_block(programs, descriptors);
    for (size_t i = 0; i < block.size(); ++i) {
      e().ds.set_byte(static_cast<uint16_t>(anim_base + i), block[i]);
    }
    for (int c = 0; c < 2; ++c) {
      for (int row = 0; row < 400; ++row) m.put(1, 0, static_cast<uint32_t>(80 * row + c), 0);
      m.put(1, 0, 80 * 399 + static_cast<uint32_t>(c), 0xFF);
    }
  }

  engine::Engine& e() { return m.e(); }
  void control(AnimCommand c, uint16_t slot, uint16_t a = 0, uint16_t b = 0) {
    engine::anim_control(e(), static_cast<uint16_t>(c), slot, a, b);
  }
  void step(int slot) { engine::anim_step(e(), slot); }
  uint8_t state(int slot) { return e().ds.byte(engine::anim_slot(slot)); }

  // Draws of the cels that move column c.
  int draws(int column) {
    int marked = 0;
    const uint16_t segment = engine::own_plane_segment(e(), 1, 0);
    for (int row = 0; row < 400; ++row) {
      marked += m.pc().memory.read8(segment, static_cast<uint16_t>(80 * row + column)) == 0xFF;
    }
    return marked - 1;
  }

  Machine m;
};

// --- Cel programs
// ------------------------------------------------------------------------------------

TEST(CelPrograms, EachStepRunsToTheNextCommandThatEndsIt) {
  struct Step {
    int draws0, draws1;
    uint8_t state;
  };
  struct Case {
    std::string name;
    Bytes program;
    std::vector<Step> steps;
  };
  const uint8_t run = 0xFF;
  const std::vector<Case> cases = {
      {"LOOP_A 3, cels 12 and 13, NEXT_A, YIELD, END",
       {0x05, 0x03, 0x20, 0x21, 0x06, 0x01, 0x04},
       {{0, 0, run}, {1, 1, run}, {2, 2, run}, {3, 3, run}, {3, 3, run}, {3, 3, 0}, {3, 3, 0}}},
      {"DELAY 2 skips two steps",
       {0x02, 0x02, 0x14, 0x04},
       {{0, 0, run}, {0, 0, run}, {0, 0, run}, {1, 0, 0}}},
      {"DELAY 0 only ends the step", {0x02, 0x00, 0x14, 0xFF}, {{0, 0, run}, {1, 0, 0}}},
      {"cels run on to RESTART", {0x14, 0x15, 0x14, 0x03}, {{2, 1, run}, {4, 2, run}}},
      {"skipped kinds draw nothing", {0x16, 0x17, 0x18, 0x19, 0x14, 0x04}, {{1, 0, 0}}},
      {"LOOP_B 2 around LOOP_A 3",
       {0x07, 0x02, 0x05, 0x03, 0x14, 0x06, 0x15, 0x08, 0x04},
       {{0, 0, run},
        {0, 0, run},
        {1, 0, run},
        {2, 0, run},
        {3, 0, run},
        {3, 1, run},  // the cel after NEXT_A, then NEXT_B back to LOOP_A
        {3, 1, run},
        {4, 1, run},
        {5, 1, run},
        {6, 1, run},
        {6, 2, run},
        {6, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator a({c.program});
    a.control(AnimCommand::define, 4, 0);
    a.control(AnimCommand::start, 4);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      a.step(4);
      EXPECT_EQ(a.draws(0), c.steps[i].draws0) << "after step " << i + 1;
      EXPECT_EQ(a.draws(1), c.steps[i].draws1) << "after step " << i + 1;
      EXPECT_EQ(a.state(4), c.steps[i].state) << "after step " << i + 1;
    }
  }
}

TEST(CelPrograms, LoopOfZeroRunsTheBody256Times) {
  Animator a({{0x05, 0x00, 0x14, 0x06, 0x04}});
  a.control(AnimCommand::define, 0, 0);
  a.control(AnimCommand::start, 0);
  for (int i = 0; i < 257; ++i) a.step(0);
  EXPECT_EQ(a.draws(0), 256);
  EXPECT_EQ(a.state(0), 0xFF);
  a.step(0);
  EXPECT_EQ(a.state(0), 0);
}

TEST(CelPrograms, StopRequestsTakeEffectAtTheNextYield) {
  // Draw, YIELD, RESTART: the request waits for the YIELD of the next pass.
  Animator a({{0x14, 0x01, 0x03}, {0x14, 0x03}});
  a.control(AnimCommand::define, 1, 0);
  a.control(AnimCommand::start, 1);
  a.step(1);
  a.control(AnimCommand::stop_at_yield, 1);
  EXPECT_EQ(a.state(1), 1);
  a.step(1);  // RESTART
  EXPECT_EQ(a.state(1), 1);
  a.step(1);  // the cel, then YIELD
  EXPECT_EQ(a.state(1), 0);
  a.step(1);
  EXPECT_EQ(a.draws(0), 2);
  // Program 1 has no YIELD: the request never takes effect, it draws in every step.
  a.control(AnimCommand::define, 2, 1);
  a.control(AnimCommand::start, 2);
  a.control(AnimCommand::stop_at_yield, 2);
  for (int i = 0; i < 5; ++i) a.step(2);
  EXPECT_EQ(a.state(2), 1);
  EXPECT_EQ(a.draws(0), 7);
  // STOP takes effect at once; a request to an idle slot leaves it idle.
  a.control(AnimCommand::stop, 2);
  a.control(AnimCommand::stop_at_yield, 2);
  a.step(2);
  EXPECT_EQ(a.state(2), 0);
  EXPECT_EQ(a.draws(0), 7);
}

TEST(AnimControl, SlotCommandsAndTheirGuards) {
  Animator a({{0x14, 0x03}});
  // DEFINE resets delay, counters and offsets, keeps the loop offsets, and leaves the slot idle.
  const uint16_t s3 = engine::anim_slot(3);
  for (uint16_t i = 0; i < layout::anim_slot_size; ++i) {
    a.e().ds.set_byte(static_cast<uint16_t>(s3 + i), static_cast<uint8_t>(0x40 + i));
  }
  a.control(AnimCommand::define, 3, 0);
  const uint16_t program = anim_base + a.e().ds.word(anim_base + 1);
  EXPECT_EQ(a.e().ds.byte(s3), 0);
  EXPECT_EQ(a.e().ds.byte(s3 + 1), 0);
  EXPECT_EQ(a.e().ds.word(s3 + 2), program);
  EXPECT_EQ(a.e().ds.word(s3 + 4), program);
  EXPECT_EQ(a.e().ds.word(s3 + 6), 0x4746);
  EXPECT_EQ(a.e().ds.word(s3 + 8), 0x4948);
  EXPECT_EQ(a.e().ds.word(s3 + 10), 0);
  EXPECT_EQ(a.e().ds.word(s3 + 12), 0);
  EXPECT_EQ(a.e().ds.word(s3 + 14), 0);
  a.control(AnimCommand::offsets, 3, 0x1234, 0x5678);
  EXPECT_EQ(a.e().ds.word(s3 + 12), 0x1234);
  EXPECT_EQ(a.e().ds.word(s3 + 14), 0x5678);

  // A program number the data does not hold, and slots of 10 or more, change nothing (the
  // words behind the slot table stay as they were).
  const Bytes before = [&] {
    Bytes b;
    for (uint16_t i = 0; i < 0x200; ++i) b.push_back(a.e().ds.byte(layout::anim_slots + i));
    return b;
  }();
  a.control(AnimCommand::define, 3, 1);
  for (const AnimCommand c : {AnimCommand::define, AnimCommand::start, AnimCommand::stop_at_yield,
                              AnimCommand::stop, AnimCommand::play, AnimCommand::offsets}) {
    a.control(c, 10, 0, 7);
    a.control(c, 0xFFFF, 0, 7);
  }
  a.control(static_cast<AnimCommand>(8), 0, 0, 0);
  for (uint16_t i = 0; i < 0x200; ++i) {
    EXPECT_EQ(a.e().ds.byte(layout::anim_slots + i), before[i]) << i;
  }

  // STOP_ALL_AT_YIELD asks slots 1 to 7, whatever slot it names; RESET_ALL idles all ten.
  for (uint16_t s = 0; s < 10; ++s) {
    a.control(AnimCommand::define, s, 0);
    a.control(AnimCommand::start, s);
  }
  a.control(AnimCommand::stop_all_at_yield, 0);
  for (int s = 0; s < 10; ++s) EXPECT_EQ(a.state(s), s >= 1 && s <= 7 ? 1 : 0xFF) << s;
  a.control(AnimCommand::reset_all, 0xFFFF);
  for (int s = 0; s < 10; ++s) {
    EXPECT_EQ(a.state(s), 0) << s;
    EXPECT_EQ(a.e().ds.word(static_cast<uint16_t>(engine::anim_slot(s) + 2)),
              layout::empty_program);
  }
  // A reset slot that is started ends at its first step.
  a.control(AnimCommand::start, 5);
  a.step(5);
  EXPECT_EQ(a.state(5), 0);
}

// --- Descriptors
// ---------------------------------------------------------------------------------------

// A cel drawn straight from its descriptor: the data holds one program and `cels`.
Bytes draw_one(const std::vector<Bytes>& cels, uint8_t k, engine::CelOffsets offsets, uint32_t seed,
               const std::function<void(Machine&)>& before = {}) {
  Animator a({{0x04}}, cels);
  a.m.scribble(seed);
  if (before) before(a.m);
  engine::draw_cel(a.e(), k, offsets);
  return a.m.pages();
}

TEST(Cels, KeyedCelAndCompositeOverTheDestinationDrawTheSamePicture) {
  const Bytes keyed = rect_cel(2, 2, 3, 10, 12, 49, 40, 200);  // page 1 onto the screen
  const Bytes composite = descriptor({{0, 0x52}, {1, 3}, {4, 12}, {7, 40}, {10, 40}},
                                     {{2, 10}, {5, 49}, {8, 200}, {11, 200}});
  EXPECT_EQ(first_difference(draw_one({keyed, composite}, 1, {}, 4),
                             draw_one({keyed, composite}, 0, {}, 4)),
            "");
  EXPECT_NE(draw_one({keyed}, 0, {}, 4), draw_one({keyed}, 1, {}, 4));  // 1 is no descriptor
}

TEST(Cels, SlotOffsetsMoveTheAddressesOnTheirPages) {
  // offset0 = 10 rows moves what lies on page 0, offset1 = 3 rows what lies on page 1; the
  // composite moves only its destination, by offset0.
  const engine::CelOffsets offsets{800, 240};
  struct Case {
    std::string name;
    Bytes moved;
    Bytes plain;
  };
  const std::vector<Case> cases = {
      {"copy page 1 to page 0", rect_cel(1, 2, 2, 5, 9, 30, 20, 100),
       rect_cel(1, 2, 2, 8, 9, 33, 20, 110)},
      {"copy page 0 to page 1", rect_cel(1, 1, 2, 5, 9, 30, 20, 100),
       rect_cel(1, 1, 2, 15, 9, 40, 20, 103)},
      {"swap page 0 with page 0", rect_cel(3, 0, 2, 5, 9, 30, 20, 100),
       rect_cel(3, 0, 2, 15, 9, 40, 20, 110)},
      {"composite onto page 1",
       descriptor({{0, 0x53}, {1, 3}, {4, 5}, {7, 30}, {10, 60}},
                  {{2, 0}, {5, 20}, {8, 40}, {11, 300}}),
       descriptor({{0, 0x53}, {1, 3}, {4, 5}, {7, 30}, {10, 60}},
                  {{2, 0}, {5, 20}, {8, 40}, {11, 310}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_difference(draw_one({c.moved}, 0, offsets, 9), draw_one({c.plain}, 0, {}, 9)),
              "");
  }
}

TEST(Cels, EraseFillsTheActivePageWithTheKeyColour) {
  // Destination bit 0 names page 0, but the active page is 1.
  const Bytes erase = rect_cel(6, 0, 4, 0, 6, 9, 10, 20);
  Bytes want;
  const Bytes got = draw_one({erase}, 0, {}, 2, [&](Machine& m) {
    m.e().ds.set_word(sb::active_page, 1);
    m.e().ds.set_word(sb::text_colour, 0x3C);
    want = m.pages();
  });
  for (int row = 20; row < 30; ++row) {
    for (int c = 10; c < 13; ++c) {
      for (int bit = 0; bit < 8; ++bit)
        set_pixel(want, 1, static_cast<size_t>(80 * row + c), bit, 8);
    }
  }
  EXPECT_EQ(first_difference(got, want), "");
  Animator a({{0x04}}, {erase});
  a.e().ds.set_word(sb::active_page, 1);
  a.e().ds.set_word(sb::text_colour, 0x3C);
  engine::draw_cel(a.e(), 0, {});
  EXPECT_EQ(a.e().ds.word(sb::text_colour), 0x3C);
}

TEST(Cels, PaletteCelsSetTheDacAndLeaveTheStoredPaletteEqualToTheShownOne) {
  Animator a({{0x04}}, {descriptor({{0, 0x4B}}, {{1, 0x0F3A}}),
                        descriptor({{0, 0x80}}, {{1, 0x0111}, {31, 0x0FFF}})});
  engine::Engine& e = a.e();
  for (int i = 0; i < 16; ++i) {
    e.ds.set_word(static_cast<uint16_t>(sb::palette + 2 * i), 0x0765);       // faded from
    e.ds.set_word(static_cast<uint16_t>(layout::shown_palette + 2 * i), 0);  // to black
  }
  engine::draw_cel(e, 0, {});
  for (int i = 0; i < 16; ++i) {
    const uint16_t want = i == 11 ? 0x0F3A : 0;
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(sb::palette + 2 * i)), want) << i;
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(layout::shown_palette + 2 * i)), want) << i;
  }
  EXPECT_EQ(a.m.vga().dac_entry(11), (std::array<uint8_t, 3>{12, 60, 40}));
  engine::draw_cel(e, 1, {});
  for (int i = 0; i < 16; ++i) {
    const uint16_t want = i == 0 ? 0x0111 : i == 15 ? 0x0FFF : 0;
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(sb::palette + 2 * i)), want) << i;
    EXPECT_EQ(e.ds.word(static_cast<uint16_t>(layout::shown_palette + 2 * i)), want) << i;
  }
  EXPECT_EQ(a.m.vga().dac_entry(0), (std::array<uint8_t, 3>{4, 4, 4}));
  EXPECT_EQ(a.m.vga().dac_entry(11), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(a.m.vga().dac_entry(15), (std::array<uint8_t, 3>{60, 60, 60}));
}

TEST(Cels, APointerOnTheScreenIsLiftedWhileACelDraws) {
  // The cel copies page 1 under the pointer. Erasing the pointer afterwards must show the cel's
  // picture, not what the screen held before it.
  Animator a({{0x04}}, {rect_cel(1, 2, 0, 0, 9, 99, 20, 50)});
  engine::Engine& e = a.e();
  a.m.scribble(12);
  engine::load_pointer_shape(e);
  e.ds.set_word(sb::pointer_x, 20 * 8 + 13);
  e.ds.set_word(sb::pointer_y, 70);
  e.ds.set_byte(layout::pointer_visible, 1);
  engine::draw_pointer(e);
  engine::draw_cel(e, 0, {});
  engine::erase_pointer(e);
  const Bytes after = a.m.pages();
  for (int row = 0; row < 100; ++row) {
    for (int c = 0; c < 10; ++c) {
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(after.at(place(0, k, static_cast<size_t>(80 * (50 + row) + 20 + c))),
                  after.at(place(1, k, static_cast<size_t>(80 * row + c))))
            << "row " << row << " column " << c << " plane " << k;
      }
    }
  }
}

// --- The composite
// -------------------------------------------------------------------------------------

// Answers "no retrace" a few times on the status port, then "retrace", counting the reads.
class StatusPort : public platform::PortDevice {
 public:
  explicit StatusPort(platform::Pc& pc) : pc_(pc) { pc.io.attach(0x3DA, 0x3DA, this); }
  ~StatusPort() override { pc_.io.attach(0x3DA, 0x3DA, &pc_.vga); }
  StatusPort(const StatusPort&) = delete;
  StatusPort& operator=(const StatusPort&) = delete;
  StatusPort(StatusPort&&) = delete;
  StatusPort& operator=(StatusPort&&) = delete;
  uint8_t port_in(uint16_t) override { return ++reads <= 3 ? 0x00 : 0x08; }
  void port_out(uint16_t, uint8_t) override {}
  int reads = 0;

 private:
  platform::Pc& pc_;
};

TEST(Composite, LaysTheSpriteOverTheBackgroundOnEveryPageCombination) {
  const int sx = 2, sy = 10, bx = 30, by = 100, dx = 50, dy = 250, w = 9, h = 21;
  for (int pages = 0; pages < 8; ++pages) {
    const int bg_page = pages & 1, sprite_page = (pages >> 1) & 1, dest_page = pages >> 2;
    SCOPED_TRACE(testing::Message() << "sprite " << sprite_page << ", background " << bg_page
                                    << ", destination " << dest_page);
    Machine m;
    m.scribble(static_cast<uint32_t>(20 + pages));
    const Bytes before = m.pages();
    m.scramble_registers();
    int retrace_reads = 0;
    {
      StatusPort status(m.pc());
      engine::CompositeRect r;
      r.sprite_offset = 80 * sy + sx;
      r.background_offset = 80 * by + bx;
      r.dest_offset = 80 * dy + dx;
      r.width = w;
      r.height = h;
      r.sprite_page = static_cast<uint8_t>(sprite_page);
      r.background_page = static_cast<uint8_t>(bg_page);
      r.dest_page = static_cast<uint8_t>(dest_page);
      engine::blit_composite(m.e(), r);
      retrace_reads = status.reads;
    }
    Bytes want = before;
    for (int row = 0; row < h; ++row) {
      for (int c = 0; c < w; ++c) {
        for (int bit = 0; bit < 8; ++bit) {
          const int s =
              pixel(before, sprite_page, static_cast<size_t>(80 * (sy + row) + sx + c), bit);
          const int b = pixel(before, bg_page, static_cast<size_t>(80 * (by + row) + bx + c), bit);
          set_pixel(want, dest_page, static_cast<size_t>(80 * (dy + row) + dx + c), bit,
                    s == 8 ? b : s);
        }
      }
    }
    EXPECT_EQ(first_difference(m.pages(), want), "");
    EXPECT_TRUE(m.outside_game_area_kept());
    EXPECT_EQ(m.vga().sequencer_reg(2), 0x0F);
    // Only page 1 over page 1 onto the screen waits for the retrace, before it draws.
    EXPECT_EQ(retrace_reads, pages == 3 ? 4 : 0);
  }
}

// Pages onto the screen one byte at a time, each plane through the read map and the map mask,
// with the registers blit_composite programs (and its wait for the retrace, for page 1 over page 1,
// which writes every plane through plane 0's segment): the bytes that the composite's faster
// path must leave as they leave.
void composite_bytes(Machine& m, const engine::CompositeRect& r) {
  for (const auto& [index, value] : {std::pair{0, 0}, {1, 0}, {3, 0}, {5, 0}, {8, 0xFF}}) {
    m.gc(static_cast<uint8_t>(index), static_cast<uint8_t>(value));
  }
  const bool page_1 = r.sprite_page == 1 && r.background_page == 1;
  while (page_1 && (m.pc().in8(0x3DA) & 0x08) == 0) {
  }
  const engine::PagePlanes sprite = engine::page_planes(m.e(), r.sprite_page);
  const engine::PagePlanes background = engine::page_planes(m.e(), r.background_page);
  const engine::PagePlanes screen = engine::page_planes(m.e(), 0);
  platform::Memory& memory = m.pc().memory;
  for (uint32_t row = 0; row < r.height; ++row) {
    for (uint32_t c = 0; c < r.width; ++c) {
      std::array<uint8_t, 4> s{};
      std::array<uint8_t, 4> b{};
      const auto read = [&](const engine::PagePlanes& p, size_t k, uint16_t offset) {
        if (p.screen) m.gc(4, static_cast<uint8_t>(k));
        return memory.read8(p.segment.at(k), static_cast<uint16_t>(offset + 80 * row + c));
      };
      for (size_t k = 0; k < 4; ++k) s.at(k) = read(sprite, k, r.sprite_offset);
      for (size_t k = 0; k < 4; ++k) b.at(k) = read(background, k, r.background_offset);
      const auto key = static_cast<uint8_t>(s[3] & ~(s[0] | s[1] | s[2]));
      for (size_t k = 0; k < 4; ++k) {
        m.seq(2, static_cast<uint8_t>(1u << k));
        memory.write8(page_1 ? screen.segment[0] : screen.segment.at(k),
                      static_cast<uint16_t>(r.dest_offset + 80 * row + c),
                      static_cast<uint8_t>((s.at(k) & ~key) | (b.at(k) & key)));
      }
    }
  }
  m.seq(2, 0x0F);
}

TEST(Composite, OntoTheScreenLeavesWhatTheBytesOneByOneLeave) {
  struct Case {
    const char* name;
    std::array<uint16_t, 4> screen;  // page 0's plane segments
    uint16_t page1;                  // page 1's plane 0 segment (0: its own), filled with noise
    uint16_t sprite, background, dest;
    uint32_t width, height;
    uint8_t sprite_page = 1, background_page = 1;
  };
  constexpr auto one_segment = [](uint16_t segment) {
    return std::array<uint16_t, 4>{segment, segment, segment, segment};
  };
  std::vector<Case> cases = {
      {"a sprite on the game area", one_segment(engine::layout::screen_page_segment), 0,
       80 * 10 + 2, 80 * 100 + 30, 80 * 250 + 50, 9, 21},
      {"rows wider than the screen", one_segment(0xA000), 0, 7, 80 * 50, 80 * 60 + 3, 200, 30},
      {"one byte wide, rows past the segment's end", one_segment(0xA000), 0, 40, 1000, 0xF000, 1,
       9000},
      {"half in the window, half in RAM", one_segment(0xA800), 0, 100, 2000, 0x7000, 40, 500},
      {"offsets wrapping round the address space onto page 1", one_segment(0xFFFF), 0x0100, 0xDFA0,
       0x1000, 0xF000, 64, 40},
      {"page 1 over page 2", one_segment(engine::layout::screen_page_segment), 0, 80 * 10 + 2,
       80 * 100 + 30, 80 * 250 + 50, 90, 21, 1, 2},
      {"page 1 over the screen, which moves by a byte",
       one_segment(engine::layout::screen_page_segment), 0, 80 * 10 + 2, 80 * 100 + 31,
       80 * 100 + 30, 70, 100, 1, 0},
      {"the screen over page 2", one_segment(engine::layout::screen_page_segment), 0, 80 * 10 + 2,
       80 * 100 + 30, 80 * 10 + 3, 70, 100, 0, 2},
      {"the screen over itself round the segment", one_segment(engine::layout::screen_page_segment),
       0, 5, 0x3000, 0x3001, 1, 65281, 0, 0},
      {"ending past the window", one_segment(engine::layout::screen_page_segment), 0, 0x4405,
       0x4400, 0x4401, 1, 65281, 1, 0},
      {"page 2 over page 1, planes of the screen in RAM a row apart",
       {0xA000, 0xA000, 0xB000, 0xB005},
       0,
       80 * 10 + 2,
       80 * 100 + 30,
       80 * 250 + 50,
       9,
       121,
       2,
       1},
  };
  std::mt19937 rng(77);
  for (int i = 0; i < 12; ++i) {
    cases.push_back({"random", one_segment(0xA000), 0, static_cast<uint16_t>(rng()),
                     static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                     static_cast<uint32_t>(1 + rng() % 160),
                     static_cast<uint32_t>(1 + rng() % 700)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << ": " << c.width << " x " << c.height << " at " << c.dest);
    Machine m[2];
    for (Machine& one : m) {
      one.scribble(static_cast<uint32_t>(c.dest + c.width));
      one.scribble_all_planes(c.width);
      for (int k = 0; k < 4; ++k) {
        one.e().ds.set_word(engine::layout::page_plane_entry(0, k),
                            c.screen.at(static_cast<size_t>(k)));
      }
      if (c.page1 != 0) {
        // Below the data segment, which starts at 10000h.
        one.e().ds.set_word(engine::layout::page_plane_entry(1, 0), c.page1);
        std::mt19937 noise(c.page1);
        for (uint32_t at = 0; (uint32_t{c.page1} << 4) + at < 0x10000; ++at) {
          one.pc().memory.write8(c.page1, static_cast<uint16_t>(at), static_cast<uint8_t>(noise()));
        }
      }
      one.scramble_registers();
    }
    engine::CompositeRect r;
    r.sprite_offset = c.sprite;
    r.background_offset = c.background;
    r.dest_offset = c.dest;
    r.width = c.width;
    r.height = c.height;
    r.sprite_page = c.sprite_page;
    r.background_page = c.background_page;
    r.dest_page = 0;
    engine::blit_composite(m[0].e(), r);
    composite_bytes(m[1], r);
    EXPECT_EQ(first_state_difference(m[0], m[1]), "");
  }
}

// --- The statements
// ------------------------------------------------------------------------------------

// A script whose animation data is `anim` (assembler source) and whose code is `code`.
ScriptRun run_anim(const std::string& anim, const std::string& code, EngineHarness& h,
                   std::string_view events = "") {
  std::istringstream in{std::string(events)};
  h.options.events = host::parse_events(in, "anim.events");
  if (!h.options.max_ticks) h.options.max_ticks = 5000;
  return h.run(assemble_script("anim_data:\n.anim {\n" + anim +
                               "}\n.code\nLET anim_base = " + "anim_data\n" + code + "\nEND\n"));
}

// Page 1 column 0 moves up a row per draw; the marker starts in row 399.
const std::string counting_anim =
    "cel copy src=1 dst=1 x1=0 y1=1 x2=0 y2=399 to_x=0 to_y=0\n"
    "program four { LOOP_A 4\n CEL 0\n NEXT_A\n END\n }\n"
    "program forever { CEL 0\n RESTART\n }\n";
const std::string mark = "LET active_page = 1\nSET_COLOUR 0x10\nFILL_BOX 0, 399, 7, 399\n";

std::string set_period(int n) {
  return "WORD_STORE @[" + std::to_string((layout::anim_period - sb::system_words) / 2) +
         "] = " + std::to_string(n) + "\n";
}

int trail(const ScriptRun& r) {
  int marked = 0;
  for (int row = 0; row < 400; ++row) marked += r.planes.at(place(1, 0, 80 * row)) == 0xFF;
  return marked - 1;
}

TEST(AnimStatements, PlayStepsItsOwnSlotTwicePerTickAndReturnsWhenItEnds) {
  // LOOP_A, four cels with their NEXT_A, END: six steps, in three ticks at two steps a tick,
  // or in six when the service is frozen and only PLAY steps.
  struct Case {
    std::string setup;
    uint16_t ticks;
  };
  for (const Case& c : {Case{"", 3}, Case{"LET mode_flags = 2\n", 6}}) {
    SCOPED_TRACE(c.setup);
    EngineHarness h;
    const ScriptRun r = run_anim(counting_anim,
                                 mark + c.setup +
                                     "ANIM 0, 3, 0\nLET B = word(tick_a, 0)\nANIM 4, 3\n"
                                     "LET A = word(tick_a, 0) - B\n",
                                 h);
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.ticks);
    EXPECT_EQ(trail(r), 4);
    EXPECT_EQ(r.byte(engine::anim_slot(3)), 0);
  }
}

TEST(AnimStatements, PlayOfAProgramThatNeverEndsDoesNotReturn) {
  EngineHarness h;
  h.options.max_ticks = 50;
  const ScriptRun r = run_anim(counting_anim, mark + "ANIM 0, 0, 1\nANIM 4, 0\nLET A = 1\n", h);
  EXPECT_EQ(r.status, ExitStatus::limit);
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_GE(trail(r), 90);
}

TEST(AnimStatements, TheServiceStepsEverySlotOncePerPeriodAndFreezesOnModeFlag) {
  struct Case {
    std::string code;
    int draws;
  };
  const std::vector<Case> cases = {
      // The program draws once a step. WAIT 8 takes 3 ticks, WAIT 40 takes 11.
      {"ANIM 0, 0, 1\nANIM 1, 0\nWAIT 8\n", 3},
      {"ANIM 0, 0, 1\nANIM 1, 0\n" + set_period(2) + "WAIT 40\n", 5},
      // Frozen for 11 ticks: one step when thawed (the ticks are not made up), two in WAIT 4.
      {"ANIM 0, 0, 1\nANIM 1, 0\nLET mode_flags = 2\nWAIT 40\nLET mode_flags = 0\nWAIT 4\n", 3},
      // Period 0: all eleven calls of a turn step, so one statement draws 11 times.
      {"ANIM 0, 0, 1\nANIM 1, 0\n" + set_period(0) + "LET A = 1\n" + set_period(1), 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EngineHarness h;
    const ScriptRun r = run_anim(counting_anim, mark + c.code, h);
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(trail(r), c.draws);
  }
}

TEST(AnimStatements, AnimStartShowsItsColourAndStartsTheSlot) {
  struct Case {
    uint16_t n;
    uint16_t colour;  // 0: the word the table has in that place
  };
  // Slots 8 and 9 take the words after the colour table: the first page table entry's
  // segment and the zero word behind it.
  for (const Case c : {Case{2, 0x06F5}, Case{7, 0x0FFF}, Case{8, 0}, Case{10, 0}}) {
    SCOPED_TRACE(c.n);
    EngineHarness h;
    const ScriptRun r = run_anim(
        counting_anim,
        "LET C = word(palette, 8)\nANIM 0, " + std::to_string(c.n) + ", 1\nANIM_START " +
            std::to_string(c.n) + "\nLET A = word(palette, 8)\nLET B = word(anim_colour_table, " +
            std::to_string(c.n) + ")\n",
        h);
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    if (c.n >= 10) {
      EXPECT_EQ(r.var('A'), r.var('C')) << "palette entry 8 unchanged";
      continue;
    }
    const uint16_t want = c.colour != 0 ? c.colour : r.var('B');
    EXPECT_EQ(r.var('A'), want);
    EXPECT_EQ(r.word(static_cast<uint16_t>(layout::shown_palette + 16)), want);
    EXPECT_EQ(r.byte(engine::anim_slot(c.n)), 0xFF);
  }
}

TEST(AnimStatements, AnimStartProgramsTheDacAfterARetrace) {
  Animator a(std::vector<Bytes>{Bytes{0x04}});
  int reads = 0;
  {
    StatusPort status(a.m.pc());
    engine::anim_start(a.e(), 2);
    reads = status.reads;
  }
  EXPECT_EQ(a.m.vga().dac_entry(8), (std::array<uint8_t, 3>{60, 24, 20}));  // 0x06F5
  EXPECT_GE(reads, 4);
  EXPECT_EQ(a.state(2), 0xFF);
}

TEST(AnimStatements, WaitClearAsksSlotsOneToSevenToStop) {
  std::string start_all;
  for (int s = 0; s < 10; ++s) {
    start_all += "ANIM 0, " + std::to_string(s) + ", 1\nANIM 1, " + std::to_string(s) + "\n";
  }
  const std::string stop_mode = "LET mode_flags = 2\n";  // keep the states as the request left them
  struct Case {
    std::string statement;
    int started;  // the slot WAIT_CLEAR starts, or -1
  };
  for (const Case& c :
       {Case{"WAIT_CLEAR", -1}, Case{"WAIT_CLEAR 4", 4}, Case{"WAIT_CLEAR 12", -1}}) {
    SCOPED_TRACE(c.statement);
    EngineHarness h;
    const ScriptRun r =
        run_anim(counting_anim, start_all + stop_mode + c.statement + "\n", h, "3 press enter\n");
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    for (int s = 0; s < 10; ++s) {
      const uint8_t want = s == c.started ? 0xFF : (s >= 1 && s <= 7) ? 1 : 0xFF;
      EXPECT_EQ(r.byte(engine::anim_slot(s)), want) << "slot " << s;
    }
  }
}

TEST(AnimStatements, LoadImageStopsEverySlotAtOnce) {
  EngineHarness h;
  // A one-byte-column picture; the statement resets the slots before it loads anything.
  h.add_file("P.PIC", Bytes(44, 0));
  const ScriptRun r = run_anim(counting_anim,
                               mark + "ANIM 0, 0, 0\nANIM 1, 0\nANIM 0, 9, 1\nANIM 1, 9\nWAIT 4\n" +
                                   "LOAD_IMAGE \"P.PIC\"\nWAIT 20\n",
                               h);
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.byte(engine::anim_slot(0)), 0);
  EXPECT_EQ(r.byte(engine::anim_slot(9)), 0);
  // Two steps before the load: LOOP_A then a cel in slot 0, a cel each in slot 9.
  EXPECT_EQ(trail(r), 3);
}

}  // namespace
}  // namespace velmo::test
