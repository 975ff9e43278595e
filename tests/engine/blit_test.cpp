// The blitters on every pair of pages, checked against a pixel-level model of what each one
// means, and the rectangle statements as scripts use them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/pages.h"
#include "engine/layout.h"
#include "engine/services/ems.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/page_machine.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::BlitRect;
using engine::ExitStatus;

// --- The model: four pages of four planes, as the plane dump lays them out ---------------------

int model_page(int page) {
  return page <= 2 ? page : 3;
}

enum class Op { copy, swap, keyed };

const char* name_of(Op op) {
  return op == Op::copy ? "copy" : op == Op::swap ? "swap" : "keyed";
}

// A rectangle in byte columns and rows that lies inside its pages; the two rectangles do not
// overlap when they are on the same page.
struct Rect {
  int source_page = 0;
  int dest_page = 0;
  int sx = 0, sy = 0, dx = 0, dy = 0, width = 1, height = 1;

  BlitRect blit() const {
    return {static_cast<uint16_t>(source_page),  static_cast<uint16_t>(dest_page),
            static_cast<uint16_t>(80 * sy + sx), static_cast<uint16_t>(80 * dy + dx),
            static_cast<uint32_t>(width),        static_cast<uint32_t>(height)};
  }
};

// What the operation means pixel by pixel.
Bytes expected(const Bytes& before, Op op, const Rect& r) {
  Bytes out = before;
  const int sp = model_page(r.source_page);
  const int dp = model_page(r.dest_page);
  const bool exchange = op == Op::swap && (sp == 0 || dp == 0);
  for (int row = 0; row < r.height; ++row) {
    for (int c = 0; c < r.width; ++c) {
      const auto from = static_cast<size_t>(80 * (r.sy + row) + r.sx + c);
      const auto to = static_cast<size_t>(80 * (r.dy + row) + r.dx + c);
      for (int bit = 0; bit < 8; ++bit) {
        const int s = pixel(before, sp, from, bit);
        const int d = pixel(before, dp, to, bit);
        set_pixel(out, dp, to, bit, op == Op::keyed && s == 8 ? d : s);
        if (exchange) set_pixel(out, sp, from, bit, d);
      }
    }
  }
  return out;
}

void run(Machine& m, Op op, const BlitRect& r) {
  switch (op) {
    case Op::copy:
      engine::blit_copy(m.e(), r);
      break;
    case Op::swap:
      engine::blit_swap(m.e(), r);
      break;
    case Op::keyed:
      engine::blit_keyed(m.e(), r);
      break;
  }
}

// --- Direct calls on a started machine's pages --------------------------------------------------

TEST(Blitters, EveryOperationOnEveryPairOfPagesDoesWhatItMeans) {
  struct Pair {
    int source, dest;
  };
  // Off-screen to off-screen (also within one page), from and to the screen, screen to screen,
  // and page numbers above 3 standing for page 3.
  const std::vector<Pair> pairs = {{1, 2}, {2, 2}, {0, 1}, {3, 0}, {0, 0}, {255, 0}, {2, 4}};
  struct Shape {
    int sx, sy, dx, dy, width, height;
  };
  const std::vector<Shape> shapes = {
      {0, 0, 79, 399, 1, 1},    // one byte: 8 pixels in every plane
      {3, 5, 60, 390, 13, 7},   // odd width, reaching the last rows
      {0, 0, 0, 200, 80, 200},  // whole rows
  };
  Machine m;
  uint32_t seed = 1;
  for (const Op op : {Op::copy, Op::swap, Op::keyed}) {
    for (const Pair& p : pairs) {
      for (const Shape& s : shapes) {
        const Rect r{p.source, p.dest, s.sx, s.sy, s.dx, s.dy, s.width, s.height};
        SCOPED_TRACE(testing::Message() << name_of(op) << " from page " << p.source << " to "
                                        << p.dest << ", " << s.width << " x " << s.height);
        m.scribble(seed++);
        const Bytes before = m.pages();
        m.scramble_registers();
        run(m, op, r.blit());
        EXPECT_EQ(first_difference(m.pages(), expected(before, op, r)), "");
        EXPECT_TRUE(m.outside_game_area_kept());
        // The map mask is all planes again after any routine that set it; the others leave it.
        const bool sets_map_mask = p.dest == 0 || (op == Op::swap && p.source == 0);
        EXPECT_EQ(m.vga().sequencer_reg(2), sets_map_mask ? 0x0F : 0x05);
      }
    }
  }
}

TEST(Blitters, KeyColourIsEightAlone) {
  // A source of colour 8 changes nothing; colours that differ from 8 in one plane each are
  // opaque, as colour 0 is.
  struct Case {
    int source_colour;
    bool kept;
  };
  const std::vector<Case> cases = {{8, true},   {0, false},  {9, false},
                                   {10, false}, {12, false}, {15, false}};
  for (const int dest : {0, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "colour " << c.source_colour << " onto page " << dest);
      Machine m;
      m.scribble(7);
      for (int k = 0; k < 4; ++k) m.put(1, k, 0, (c.source_colour >> k) & 1 ? 0xFF : 0x00);
      const Bytes before = m.pages();
      m.scramble_registers();
      engine::blit_keyed(m.e(), {1, static_cast<uint16_t>(dest), 0, 0, 1, 1});
      const Bytes after = m.pages();
      for (int k = 0; k < 4; ++k) {
        const uint8_t want =
            c.kept ? before.at(place(dest, k, 0)) : ((c.source_colour >> k) & 1 ? 0xFF : 0x00);
        EXPECT_EQ(after.at(place(dest, k, 0)), want) << "plane " << k;
      }
    }
  }
}

TEST(Blitters, SwapWithTheScreenTwiceRestoresBothRectangles) {
  const std::vector<Rect> rects = {
      {0, 1, 5, 6, 40, 100, 11, 30}, {3, 0, 0, 0, 0, 0, 80, 400}, {0, 0, 0, 0, 40, 200, 30, 150}};
  for (const Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << "pages " << r.source_page << " and " << r.dest_page);
    Machine m;
    m.scribble(11);
    const Bytes before = m.pages();
    engine::blit_swap(m.e(), r.blit());
    EXPECT_NE(m.pages(), before);
    engine::blit_swap(m.e(), r.blit());
    EXPECT_EQ(first_difference(m.pages(), before), "");
  }
}

// The swap with the screen and the copy onto it one byte at a time, with the registers each
// programs: what their faster paths must leave.
void swap_bytes(Machine& m, const BlitRect& r) {
  for (const auto& [index, value] : {std::pair{0, 0}, {1, 0}, {3, 0}, {5, 0}, {8, 0xFF}}) {
    m.gc(static_cast<uint8_t>(index), static_cast<uint8_t>(value));
  }
  const engine::PagePlanes source = engine::page_planes(m.e(), r.source_page);
  const engine::PagePlanes dest = engine::page_planes(m.e(), r.dest_page);
  platform::Memory& memory = m.pc().memory;
  for (uint32_t row = 0; row < r.height; ++row) {
    for (int k = 0; k < 4; ++k) {
      m.gc(4, static_cast<uint8_t>(k));
      m.seq(2, static_cast<uint8_t>(1u << k));
      const uint16_t src = source.segment.at(static_cast<size_t>(k));
      const uint16_t dst = dest.segment.at(static_cast<size_t>(k));
      for (uint32_t c = 0; c < r.width; ++c) {
        const auto from = static_cast<uint16_t>(r.source_offset + 80 * row + c);
        const auto to = static_cast<uint16_t>(r.dest_offset + 80 * row + c);
        const uint8_t x = memory.read8(src, from);
        const uint8_t y = memory.read8(dst, to);
        memory.write8(src, from, y);
        memory.write8(dst, to, x);
      }
    }
  }
  m.seq(2, 0x0F);
}

void copy_bytes(Machine& m, const BlitRect& r) {
  m.gc(5, 0);
  m.gc(8, 0xFF);
  const engine::PagePlanes source = engine::page_planes(m.e(), r.source_page);
  const uint16_t screen = engine::plane_segment(m.e(), 0, 0);
  platform::Memory& memory = m.pc().memory;
  for (uint32_t row = 0; row < r.height; ++row) {
    m.gc(0, 0);
    m.gc(1, 0);
    m.gc(3, 0);
    for (int k = 0; k < 4; ++k) {
      m.seq(2, static_cast<uint8_t>(1u << k));
      for (uint32_t c = 0; c < r.width; ++c) {
        const uint8_t b = memory.read8(source.segment.at(static_cast<size_t>(k)),
                                       static_cast<uint16_t>(r.source_offset + 80 * row + c));
        memory.write8(screen, static_cast<uint16_t>(r.dest_offset + 80 * row + c), b);
      }
    }
  }
  m.seq(2, 0x0F);
}

// Swaps with the screen and copies onto it leave RAM, planes, latches and registers as the
// bytes one by one do, from scrambled registers: the screen with itself with overlapping rows,
// one byte wide round the whole segment (inside the window, and on the screen page, whose last
// offsets lie past it in RAM, where the last byte may lie too), over the same bytes, with each
// plane's segment elsewhere, and small; and page 1 moved into low RAM under a screen segment whose
// offsets wrap round the address space onto it.
TEST(Blitters, ThroughTheScreenLeaveWhatTheBytesOneByOneLeave) {
  struct Case {
    const char* name;
    Op op;
    uint16_t source_page, dest_page;
    std::array<uint16_t, 4> screen;  // page 0's plane segments (0: its own)
    uint16_t page1;                  // page 1's plane 3 segment (0: its own), filled with noise
    uint16_t from, to;
    uint32_t width, height;
  };
  constexpr uint16_t own = 0;
  const std::array<uint16_t, 4> a000{0xA000, 0xA000, 0xA000, 0xA000};
  const std::vector<Case> cases = {
      {"the screen with itself, overlapping rows", Op::swap, 0, 0, a000, own, 0x100, 0x1028, 120,
       200},
      {"one byte wide round the segment", Op::swap, 0, 0, a000, own, 5, 0x3000, 1, 65281},
      {"one byte wide round the screen page", Op::swap, 0, 0, {}, own, 5, 0x3000, 1, 65281},
      {"ending past the window", Op::swap, 0, 0, {}, own, 0x4405, 0x4400, 1, 65281},
      {"over the same bytes", Op::swap, 0, 0, a000, own, 0x2000, 0x2000, 64, 100},
      {"each plane's segment elsewhere",
       Op::swap,
       0,
       0,
       {0xA000, 0xA100, 0xA200, 0xA300},
       own,
       0x10,
       0x3010,
       60,
       100},
      {"small", Op::swap, 0, 0, {}, own, 80 * 10 + 2, 80 * 200 + 30, 9, 21},
      {"a copy wrapping round the address space onto page 1",
       Op::copy,
       1,
       0,
       {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
       0x0100,
       0xDFA0,
       0xF000,
       64,
       40},
      {"a swap wrapping round the address space onto page 1",
       Op::swap,
       1,
       0,
       {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
       0x0100,
       0xE000,
       0xF000,
       64,
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m[2];
    for (Machine& one : m) {
      one.scribble(c.width + c.height);
      one.scribble_all_planes(c.width);
      for (int k = 0; k < 4; ++k) {
        const uint16_t segment = c.screen.at(static_cast<size_t>(k));
        if (segment != own) one.e().ds.set_word(layout::page_plane_entry(0, k), segment);
      }
      if (c.page1 != own) {
        // Below the data segment, which starts at 10000h.
        one.e().ds.set_word(layout::page_plane_entry(1, 3), c.page1);
        std::mt19937 noise(c.page1);
        for (uint32_t at = 0; (uint32_t{c.page1} << 4) + at < 0x10000; ++at) {
          one.pc().memory.write8(c.page1, static_cast<uint16_t>(at), static_cast<uint8_t>(noise()));
        }
      }
      one.scramble_registers();
    }
    const BlitRect r{c.source_page, c.dest_page, c.from, c.to, c.width, c.height};
    if (c.op == Op::swap) {
      engine::blit_swap(m[0].e(), r);
      swap_bytes(m[1], r);
    } else {
      engine::blit_copy(m[0].e(), r);
      copy_bytes(m[1], r);
    }
    EXPECT_EQ(first_state_difference(m[0], m[1]), "");
  }
}

TEST(Blitters, OverlappingCopiesWithinAPageGoRowByRowFromTheTop) {
  // One row lower, each row copies the row just written: the first source row fills the
  // whole destination. One row higher, the copy is exact. The latched copy on the screen and
  // the plane-by-plane copy off it agree.
  for (const int page : {0, 1}) {
    for (const int shift : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "page " << page << ", shift " << shift);
      Machine m;
      m.scribble(3);
      const Bytes before = m.pages();
      const Rect r{page, page, 4, 10, 4, 10 + shift, 6, 10};
      engine::blit_copy(m.e(), r.blit());
      Bytes want = before;
      for (int row = 0; row < r.height; ++row) {
        const int from_row = shift > 0 ? r.sy : r.sy + row;
        for (int k = 0; k < 4; ++k) {
          for (int c = 0; c < r.width; ++c) {
            want.at(place(page, k, static_cast<size_t>(80 * (r.dy + row) + r.dx + c))) =
                before.at(place(page, k, static_cast<size_t>(80 * from_row + r.sx + c)));
          }
        }
      }
      EXPECT_EQ(first_difference(m.pages(), want), "");
    }
  }
}

TEST(Blitters, RectanglesPastAPageGoWhereTheAddressingLeads) {
  Machine m;
  m.scribble(5);
  const Bytes before = m.pages();
  // Two rows from the last row of page 1: the second lands in the next buffer, which is the
  // next plane of page 1 for planes 0 to 2 and plane 0 of page 2 for plane 3.
  engine::blit_copy(m.e(), {2, 1, 0, 80 * 399, 80, 2});
  const Bytes after = m.pages();
  for (int c = 0; c < 80; ++c) {
    for (int k = 0; k < 4; ++k) {
      const size_t next = k < 3 ? place(1, k + 1, c) : place(2, 0, c);
      // Plane 3's second row is copied last, from page 2 plane 3, which nothing overwrote.
      EXPECT_EQ(after.at(next), before.at(place(2, k, 80 + c))) << k << ", " << c;
      EXPECT_EQ(after.at(place(1, k, 80 * 399 + c)), before.at(place(2, k, c))) << k << ", " << c;
    }
  }
  // On the screen the second row is screen row 440, below the game area.
  m.scribble(6);
  const Bytes screen_before = m.pages();
  engine::blit_copy(m.e(), {1, 0, 0, 80 * 399, 80, 2});
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(m.vga().plane(k)[game_area_start + 80 * 400 + c],
                screen_before.at(place(1, k, 80 + c)));
    }
  }
  // Offsets wrap within the plane's segment: the end of a row past FFFFh lands at offset 0.
  m.scribble(8);
  const Bytes wrap_before = m.pages();
  engine::blit_copy(m.e(), {1, 2, 0, 0xFFF0, 32, 1});
  const Bytes wrapped = m.pages();
  for (int k = 0; k < 4; ++k) {
    const uint16_t segment = engine::plane_segment(m.e(), 2, k);
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(m.pc().memory.read8(segment, static_cast<uint16_t>(0xFFF0 + c)),
                wrap_before.at(place(1, k, c)));
      EXPECT_EQ(wrapped.at(place(2, k, c)), wrap_before.at(place(1, k, 16 + c)));
    }
  }
}

TEST(Blitters, NothingMovesForAnEmptyExtent) {
  for (const BlitRect& r : {BlitRect{1, 0, 0, 0, 0, 5}, BlitRect{0, 2, 0, 0, 5, 0}}) {
    Machine m;
    m.scribble(9);
    const Bytes before = m.pages();
    engine::blit_copy(m.e(), r);
    engine::blit_swap(m.e(), r);
    engine::blit_keyed(m.e(), r);
    EXPECT_EQ(m.pages(), before);
  }
}

// --- The statements -----------------------------------------------------------------------------

// Boxes of many colours on pages 1, 0 and 3 (byte columns by 20 rows, colour 8 among them),
// page 2 left clear.
std::string paint() {
  std::string s;
  for (const int page : {1, 0, 3}) {
    s += "LET active_page = " + std::to_string(page) + "\n";
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 10; ++i) {
        const int colour = (page * 5 + i * 3 + j) % 16;
        s += "SET_COLOUR " + std::to_string(colour * 16) + "\nFILL_BOX " + std::to_string(i * 8) +
             ", " + std::to_string(j * 20) + ", " + std::to_string(i * 8 + 7) + ", " +
             std::to_string(j * 20 + 19) + "\n";
      }
    }
  }
  return s;
}

Bytes run_planes(const std::string& code) {
  EngineHarness h;
  const ScriptRun r = h.run(assemble_script(".code\n" + paint() + code + "\nEND\n"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r.planes;
}

TEST(RectStatements, CarryOutTheirBlitterOverInclusiveCorners) {
  const Bytes painted = run_planes("");
  struct Case {
    std::string code;
    Op op;
    Rect rect;
  };
  const std::vector<Case> cases = {
      {"COPY_RECT 0, 0, 79, 399, 1, 0, 0, 0", Op::copy, {1, 0, 0, 0, 0, 0, 80, 400}},
      {"COPY_RECT 3, 10, 9, 45, 0, 50, 300, 2", Op::copy, {0, 2, 3, 10, 50, 300, 7, 36}},
      {"SWAP_RECT 2, 7, 20, 99, 0, 40, 250, 1", Op::swap, {0, 1, 2, 7, 40, 250, 19, 93}},
      {"SWAP_RECT 2, 7, 20, 99, 1, 40, 250, 2", Op::swap, {1, 2, 2, 7, 40, 250, 19, 93}},
      {"KEYED_RECT 0, 0, 39, 199, 3, 40, 200, 0", Op::keyed, {3, 0, 0, 0, 40, 200, 40, 200}},
      // Page arguments use their low byte: 259 is page 3, 256 is the screen.
      {"COPY_RECT 5, 5, 5, 5, 259, 6, 6, 256", Op::copy, {3, 0, 5, 5, 6, 6, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(first_difference(run_planes(c.code), expected(painted, c.op, c.rect)), "");
  }
}

TEST(RectStatements, SwapTwiceWithTheScreenRestoresBothPages) {
  const Bytes painted = run_planes("");
  const std::string swap = "SWAP_RECT 10, 20, 30, 200, 0, 40, 100, 1\n";
  EXPECT_EQ(first_difference(run_planes(swap + swap), painted), "");
}

TEST(RectStatements, WrongWayRectanglesDrawNothing) {
  const Bytes painted = run_planes("");
  for (const std::string code :
       {"COPY_RECT 10, 0, 9, 399, 1, 0, 0, 2", "SWAP_RECT 0, 10, 79, 9, 1, 0, 0, 0",
        "KEYED_RECT 65535, 0, 0, 0, 1, 0, 0, 2", "COPY_RECT 0, 5, 0, 0, 1, 0, 0, 2"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(first_difference(run_planes(code), painted), "");
  }
}

TEST(RectStatements, MissingArgumentsAreWhatTheLastListLeft) {
  const Bytes painted = run_planes("");
  // The first statement leaves its eight values; the shorter lists take the rest from there.
  const std::string first = "SWAP_RECT 70, 390, 70, 390, 1, 30, 40, 2\n";
  const Bytes one = expected(painted, Op::copy, {1, 2, 70, 390, 30, 40, 1, 1});
  struct Case {
    std::string code;
    Op op;
    Rect rect;
  };
  const std::vector<Case> cases = {
      {"COPY_RECT 4, 8, 5, 9", Op::copy, {1, 2, 4, 8, 30, 40, 2, 2}},
      {"COPY_RECT 4, 8, 5, 9, 3", Op::copy, {3, 2, 4, 8, 30, 40, 2, 2}},
      // With any argument at all KEYED_RECT takes its list, not the last image.
      {"KEYED_RECT 60", Op::keyed, {1, 2, 60, 390, 30, 40, 11, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(first_difference(run_planes(first + c.code), expected(one, c.op, c.rect)), "");
  }
}

TEST(RectStatements, KeyedRectWithoutArgumentsStampsTheLastImageAreaFromPage1OntoPage2) {
  const std::string image =
      "LET image_x = 10\nLET image_y = 20\nLET image_width = 12\n"
      "LET image_height = 100\n";
  const std::string fill_page2 = "LET active_page = 2\nSET_COLOUR 0x60\nFILL_BOX 0, 0, 79, 399\n";
  const Bytes before = run_planes(fill_page2);
  EXPECT_EQ(first_difference(run_planes(fill_page2 + image + "KEYED_RECT"),
                             expected(before, Op::keyed, {1, 2, 10, 20, 10, 20, 12, 100})),
            "");
}

TEST(RectStatements, PositionsIncludeTheOrigin) {
  const Bytes painted = run_planes("");
  const Bytes moved = run_planes("LET origin_offset = 160\nCOPY_RECT 3, 10, 9, 45, 1, 50, 300, 2");
  EXPECT_EQ(first_difference(moved, expected(painted, Op::copy, {1, 2, 3, 12, 50, 302, 7, 36})),
            "");
}

}  // namespace
}  // namespace velmo::test
