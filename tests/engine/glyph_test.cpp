// Glyphs, bitmaps and background-colour rectangles on the active page: what they leave in the
// planes, the same on the screen page (through the graphics controller) as on an off-screen
// page (plane by plane).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/text_drawing.h"
#include "engine/text/glyphs.h"
#include "engine/text/text_flow.h"
#include "support/engine_harness.h"
#include "support/test_font.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::Engine;
using layout::plane_bytes;

// Where page 0 starts in the VGA planes: screen row 40.
constexpr uint32_t game_area_start = 40 * 80;

using Planes = std::array<Bytes, 4>;

// A started machine's pages without a script: the page table filled, mode 12h set, the test
// font behind the font service.
class Drawing {
 public:
  Drawing() : session_(quiet_options(out_)) {
    session_.pc().video_bios.set_font_source(&font);
    engine::fill_page_table(e());
    platform::Regs r;
    r.ax = 0x0012;
    session_.pc().int86(0x10, r);
  }

  TestFont font;
  Engine& e() { return session_.engine(); }
  platform::Pc& pc() { return session_.pc(); }

  void use_page(uint16_t page) { e().ds.set_word(layout::sb::active_page, page); }
  void set_colour(uint16_t colour) { e().ds.set_word(layout::sb::text_colour, colour); }

  // Gives pages 0 to 2 the same contents, different in every plane and byte.
  void scribble() {
    for (int page = 0; page < 3; ++page) {
      for (int k = 0; k < 4; ++k) {
        for (uint32_t i = 0; i < plane_bytes; ++i) {
          const auto b = static_cast<uint8_t>(i * 7 + k * 61 + (i >> 8) * 13);
          if (page == 0) {
            pc().vga.plane(k)[game_area_start + i] = b;
          } else {
            pc().memory.write8(engine::own_plane_segment(e(), page, k), static_cast<uint16_t>(i),
                               b);
          }
        }
      }
    }
  }

  Planes planes(int page) {
    Planes out;
    for (int k = 0; k < 4; ++k) {
      out[k].resize(plane_bytes);
      engine::read_own_plane(e(), page, k,
                             std::span<uint8_t, plane_bytes>(out[k].data(), plane_bytes));
    }
    return out;
  }

 private:
  std::ostringstream out_;
  app::Session session_;
};

int colour_at(const Planes& p, int x, int y) {
  const size_t at = static_cast<size_t>(y) * 80 + static_cast<size_t>(x / 8);
  int c = 0;
  for (int k = 0; k < 4; ++k) c |= ((p[k].at(at) >> (7 - x % 8)) & 1) << k;
  return c;
}

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a w x h cell at byte column `column`, row `row` that show the foreground
// colour; every other pixel of the cell must show the background colour.
Pixels foreground_pixels(const Planes& p, int column, int row, int w, int h, int fg, int bg) {
  Pixels out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int c = colour_at(p, column * 8 + x, row + y);
      if (c == fg) {
        out.insert({x, y});
      } else {
        EXPECT_EQ(c, bg) << "pixel " << x << ", " << y;
      }
    }
  }
  return out;
}

// A 16x16 pattern with the given pixels set (x, y).
Bytes pattern16(const Pixels& set) {
  Bytes p(32, 0);
  for (const auto& [x, y] : set) p[2 * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return p;
}
Pixels pixels_of(const Bytes& pattern16) {
  Pixels out;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (pattern16[2 * y + x / 8] & (0x80 >> (x % 8))) out.insert({x, y});
    }
  }
  return out;
}

constexpr uint16_t kanji = 0x88A0;

// --- The same call on the screen page and on an off-screen page ----------------------------

struct Action {
  const char* name;
  std::function<void(Engine&)> draw;
  // Graphics-controller registers 0, 1, 3, 5 and 8 as the screen-page call leaves them (-1:
  // not programmed by it).
  std::array<int, 5> registers;
};

TEST(ScreenAndOffScreen, EveryRoutineLeavesTheSamePlanes) {
  // Foreground 1010b, background 0101b: every plane sees one of the two colours set.
  constexpr uint16_t colour = 0x5A;
  const uint16_t mid = static_cast<uint16_t>(80 * 100 + 30);
  const std::array<int, 5> bitmap_regs = {0x0A, -1, 0x00, 0x03, 0xFF};
  const std::array<int, 5> fill_regs = {0x05, 0x0F, 0x00, 0x00, 0xFF};
  const std::array<int, 5> invert_regs = {0x05, 0x0F, 0x18, 0x00, 0xFF};
  const std::vector<Action> actions = {
      {"narrow glyph", [&](Engine& e) { engine::draw_narrow_glyph(e, 'A', mid); }, bitmap_regs},
      {"narrow glyph across column 79",
       [&](Engine& e) { engine::draw_narrow_glyph(e, 'q', 80 * 10 + 79); }, bitmap_regs},
      {"wide glyph, style 0", [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0, mid); },
       bitmap_regs},
      {"wide glyph, style 11h", [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0x11, mid); },
       bitmap_regs},
      {"wide glyph, style 22h", [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0x22, mid); },
       bitmap_regs},
      {"wide glyph, style 12h", [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0x12, mid); },
       bitmap_regs},
      {"wide glyph, bold both ways",
       [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0xA9, mid); }, bitmap_regs},
      {"wide glyph across column 79",
       [&](Engine& e) { engine::draw_wide_glyph(e, kanji, 0x21, 80 * 10 + 78); }, bitmap_regs},
      {"bitmap",
       [&](Engine& e) {
         for (uint16_t i = 0; i < 30; ++i) {
           e.ds.set_byte(static_cast<uint16_t>(0x9000 + i), static_cast<uint8_t>(i * 37));
         }
         engine::draw_mono_bitmap(e, 0x9000, 5, 6, mid);
       },
       bitmap_regs},
      {"fill", [&](Engine& e) { engine::fill_rect_bg(e, mid, 7, 33); }, fill_regs},
      {"invert", [&](Engine& e) { engine::invert_rect_bg(e, mid, 7, 33); }, invert_regs},
      {"invert, rows overlapping", [&](Engine& e) { engine::invert_rect_bg(e, mid, 100, 9); },
       invert_regs},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    Drawing d;
    d.scribble();
    d.set_colour(colour);
    const Planes before = d.planes(1);
    d.use_page(0);
    a.draw(d.e());
    for (int i = 0; i < 5; ++i) {
      const int index = std::array{0, 1, 3, 5, 8}[i];
      if (a.registers[i] >= 0) {
        EXPECT_EQ(d.pc().vga.graphics_reg(index), a.registers[i]) << index;
      }
    }
    EXPECT_EQ(d.pc().vga.sequencer_reg(2) & 0x0F, 0x0F);
    d.use_page(1);
    a.draw(d.e());
    const Planes screen = d.planes(0);
    const Planes page = d.planes(1);
    EXPECT_NE(page, before) << "drew nothing";
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(screen[k] == page[k]) << "plane " << k;
    // Nothing reached page 2 from page 1: all these stay inside the page.
    EXPECT_EQ(d.planes(2), before);
  }
}

// --- Glyph styles -----------------------------------------------------------------------------

// Draws the pattern as the wide glyph `kanji` with `style` at column 10, row 20 of page 1 and
// gives the pixels of its w x h cell that show the foreground.
Pixels drawn_wide(const Bytes& pattern, uint8_t style, int w, int h) {
  Drawing d;
  d.font.patterns[kanji] = pattern;
  d.use_page(1);
  d.set_colour(0x2E);
  engine::draw_wide_glyph(d.e(), kanji, style, 80 * 20 + 10);
  return foreground_pixels(d.planes(1), 10, 20, w, h, 0xE, 0x2);
}

TEST(WideGlyph, StyleZeroIsTheFontPatternInASixteenBySixteenCell) {
  const Bytes p = TestFont::made_pattern(kanji, 16, 16);
  EXPECT_EQ(drawn_wide(p, 0, 16, 16), pixels_of(p));
  // A scale field of 3 draws as 0; bits 2 and 6 do nothing.
  EXPECT_EQ(drawn_wide(p, 0x33, 16, 16), pixels_of(p));
  EXPECT_EQ(drawn_wide(p, 0x44, 16, 16), pixels_of(p));
}

TEST(WideGlyph, Style22MakesEveryPixelATwoByTwoBlock) {
  const Bytes p = TestFont::made_pattern(kanji, 16, 16);
  Pixels expected;
  for (const auto& [x, y] : pixels_of(p)) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) expected.insert({2 * x + dx, 2 * y + dy});
    }
  }
  EXPECT_EQ(drawn_wide(p, 0x22, 32, 32), expected);
}

TEST(WideGlyph, Style11KeepsHorizontalStrokesWholeAndBreaksVerticalOnes) {
  Pixels strokes;
  for (int x = 2; x <= 9; ++x) strokes.insert({x, 5});   // horizontal, row 5
  for (int y = 0; y < 16; ++y) strokes.insert({12, y});  // vertical, column 12
  Pixels expected;
  // Source columns 2..9 become 3..13, the inserted columns between set pixels set too; source
  // row 5 becomes row 7.
  for (int x = 3; x <= 13; ++x) expected.insert({x, 7});
  // Source column 12 becomes column 18; every third row is blank.
  for (int y = 0; y < 24; ++y) {
    if (y % 3 != 2) expected.insert({18, y});
  }
  EXPECT_EQ(drawn_wide(pattern16(strokes), 0x11, 24, 24), expected);
}

TEST(WideGlyph, HorizontalAndVerticalScalesAlone) {
  const Pixels one = {{5, 3}};
  // widen_3_2: column 5 is the second of its pair, at 3 x 2 + 1; heighten_3_2: row 3 at 4.
  EXPECT_EQ(drawn_wide(pattern16(one), 0x10, 24, 16), (Pixels{{7, 3}}));
  EXPECT_EQ(drawn_wide(pattern16(one), 0x01, 16, 24), (Pixels{{5, 4}}));
  EXPECT_EQ(drawn_wide(pattern16(one), 0x20, 32, 16), (Pixels{{10, 3}, {11, 3}}));
  EXPECT_EQ(drawn_wide(pattern16(one), 0x02, 16, 32), (Pixels{{5, 6}, {5, 7}}));
}

TEST(WideGlyph, BoldHorizontalWidensStrokesWithinTheDrawnWidth) {
  Pixels strokes;
  for (int y = 0; y < 16; ++y) strokes.insert({4, y});
  for (int y = 0; y < 16; ++y) strokes.insert({15, y});  // the rightmost column
  Pixels expected;
  for (int y = 0; y < 16; ++y) {
    expected.insert({4, y});
    expected.insert({5, y});
    expected.insert({15, y});
  }
  Drawing d;
  d.font.patterns[kanji] = pattern16(strokes);
  d.scribble();
  const Planes before = d.planes(1);
  d.use_page(1);
  d.set_colour(0x2E);
  engine::draw_wide_glyph(d.e(), kanji, 0x80, 80 * 20 + 10);
  const Planes after = d.planes(1);
  EXPECT_EQ(foreground_pixels(after, 10, 20, 16, 16, 0xE, 0x2), expected);
  // The byte column to the right keeps what it had.
  for (int y = 20; y < 36; ++y) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k][80 * y + 12], before[k][80 * y + 12]);
  }
}

TEST(WideGlyph, BoldVerticalSetsThePixelAboveAndTheLastRowKeepsItsOwn) {
  EXPECT_EQ(drawn_wide(pattern16({{3, 7}}), 0x08, 16, 16), (Pixels{{3, 6}, {3, 7}}));
  EXPECT_EQ(drawn_wide(pattern16({{3, 0}}), 0x08, 16, 16), (Pixels{{3, 0}}));
  // A tall glyph drawn first leaves its rows in the work buffer; a 16-row glyph drawn after it
  // shows none of them in its last row.
  Drawing d;
  d.font.patterns[0x8140] = Bytes(32, 0xFF);
  d.font.patterns[kanji] = pattern16({{3, 15}});
  d.use_page(1);
  d.set_colour(0x2E);
  engine::draw_wide_glyph(d.e(), 0x8140, 0x22, 80 * 100);
  engine::draw_wide_glyph(d.e(), kanji, 0x08, 80 * 20 + 10);
  EXPECT_EQ(foreground_pixels(d.planes(1), 10, 20, 16, 16, 0xE, 0x2), (Pixels{{3, 14}, {3, 15}}));
}

TEST(WideGlyph, ScalingComesBeforeBolding) {
  const Pixels one = {{0, 1}};
  // Widened to columns 0 and 1, then bold: 0 to 2 (bold first would give 0 to 3).
  EXPECT_EQ(drawn_wide(pattern16(one), 0xA0, 32, 16), (Pixels{{0, 1}, {1, 1}, {2, 1}}));
  // Heightened to rows 2 and 3, then bold: 1 to 3.
  EXPECT_EQ(drawn_wide(pattern16(one), 0x0A, 16, 32), (Pixels{{0, 1}, {0, 2}, {0, 3}}));
}

TEST(WideGlyph, AskTheFontServiceForSixteenBySixteenAndNarrowForEightBySixteen) {
  Drawing d;
  d.use_page(1);
  engine::draw_wide_glyph(d.e(), kanji, 0x22, 0);
  engine::draw_narrow_glyph(d.e(), 0xB1, 0);
  EXPECT_EQ(d.font.requests, (std::vector<TestFont::Request>{{kanji, 16, 16}, {0xB1, 8, 16}}));
}

TEST(Glyphs, ACodeWithoutAGlyphDrawsABlankCell) {
  Drawing d;
  d.font.missing = {kanji};
  d.scribble();
  d.use_page(1);
  d.set_colour(0x2E);
  engine::draw_wide_glyph(d.e(), kanji, 0, 80 * 20 + 10);
  EXPECT_EQ(foreground_pixels(d.planes(1), 10, 20, 16, 16, 0xE, 0x2), Pixels{});
}

TEST(Glyphs, EqualNibblesDrawASolidBlock) {
  Drawing d;
  d.scribble();
  d.use_page(1);
  d.set_colour(0x33);
  engine::draw_wide_glyph(d.e(), kanji, 0, 80 * 20 + 10);
  engine::draw_narrow_glyph(d.e(), 'W', 80 * 20 + 12);
  const Planes p = d.planes(1);
  for (int y = 20; y < 36; ++y) {
    for (int x = 80; x < 104; ++x) ASSERT_EQ(colour_at(p, x, y), 3) << x << ", " << y;
  }
}

TEST(Glyphs, NarrowGlyphIsTheFontPatternInAnEightBySixteenCell) {
  Drawing d;
  d.use_page(2);
  d.set_colour(0x9C);
  engine::draw_narrow_glyph(d.e(), 'A', 80 * 7 + 3);
  const Bytes p = TestFont::made_pattern('A', 8, 16);
  Pixels expected;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (p[y] & (0x80 >> x)) expected.insert({x, y});
    }
  }
  EXPECT_EQ(foreground_pixels(d.planes(2), 3, 7, 8, 16, 0xC, 0x9), expected);
}

// --- Past the edges ----------------------------------------------------------------------------

TEST(Glyphs, PastColumn79AGlyphGoesOnInTheNextRow) {
  Drawing d;
  d.use_page(1);
  d.set_colour(0xF0);  // background 15: plane bytes are the inverted pattern
  engine::draw_wide_glyph(d.e(), kanji, 0, 80 * 10 + 79);
  const Bytes p = TestFont::made_pattern(kanji, 16, 16);
  const Planes planes = d.planes(1);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(planes[0][80 * (10 + r) + 79], static_cast<uint8_t>(~p[2 * r])) << r;
    EXPECT_EQ(planes[0][80 * (11 + r)], static_cast<uint8_t>(~p[2 * r + 1])) << r;
  }
}

TEST(Glyphs, PastRow399OnTheScreenPageIntoTheRowsBelowTheGameArea) {
  Drawing d;
  d.use_page(0);
  d.set_colour(0xF0);
  engine::draw_narrow_glyph(d.e(), 'g', 80 * 392 + 5);
  const Bytes p = TestFont::made_pattern('g', 8, 16);
  const platform::Vga& vga = d.pc().vga;
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(vga.plane(k)[game_area_start + 80 * (392 + r) + 5], static_cast<uint8_t>(~p[r]));
    }
  }
}

TEST(Glyphs, PastRow399OnAnOffScreenPageIntoTheNextPlaneBuffer) {
  Drawing d;
  d.scribble();
  d.use_page(1);
  d.set_colour(0x10);  // background 1: only plane 0 is set around the strokes
  engine::draw_narrow_glyph(d.e(), 'g', 80 * 396 + 5);
  const Bytes p = TestFont::made_pattern('g', 8, 16);
  const Planes page1 = d.planes(1);
  const Planes page2 = d.planes(2);
  for (int r = 0; r < 16; ++r) {
    const int row = 396 + r;
    SCOPED_TRACE(row);
    if (row < 400) {
      EXPECT_EQ(page1[0][80 * row + 5], static_cast<uint8_t>(~p[r]));
      EXPECT_EQ(page1[1][80 * row + 5], 0);
    } else {
      // Rows 400 and on of a plane are the first rows of the plane after it; the planes are
      // drawn one after the other, so plane 0's rows stay in plane 1 and plane 3's reach the
      // first plane of page 2.
      const int below = 80 * (row - 400) + 5;
      EXPECT_EQ(page1[1][below], static_cast<uint8_t>(~p[r]));
      EXPECT_EQ(page1[2][below], 0);
      EXPECT_EQ(page1[3][below], 0);
      EXPECT_EQ(page2[0][below], 0);
    }
  }
}

// --- Rectangles ----------------------------------------------------------------------------

TEST(Rectangles, FillSetsTheBackgroundAndLeavesTheRestAlone) {
  Drawing d;
  d.scribble();
  const Planes before = d.planes(1);
  d.use_page(1);
  d.set_colour(0x6F);
  engine::fill_rect_bg(d.e(), 80 * 30 + 4, 3, 5);
  const Planes after = d.planes(1);
  for (int y = 28; y < 37; ++y) {
    for (int col = 2; col < 9; ++col) {
      const bool inside = y >= 30 && y < 35 && col >= 4 && col < 7;
      for (int k = 0; k < 4; ++k) {
        const size_t at = static_cast<size_t>(80 * y + col);
        const uint8_t want = inside ? ((0x6 >> k) & 1 ? 0xFF : 0x00) : before[k][at];
        EXPECT_EQ(after[k][at], want) << col << ", " << y << " plane " << k;
      }
    }
  }
}

TEST(Rectangles, InvertWithBackground0ChangesNothingAndWith15MapsEachColourToItsComplement) {
  Drawing d;
  d.scribble();
  const Planes before = d.planes(1);
  d.use_page(1);
  d.set_colour(0x0F);
  engine::invert_rect_bg(d.e(), 0, 80, 400);
  EXPECT_EQ(d.planes(1), before);
  d.set_colour(0xF0);
  engine::invert_rect_bg(d.e(), 80 * 10, 20, 10);
  const Planes after = d.planes(1);
  for (int y = 10; y < 20; ++y) {
    for (int x = 0; x < 160; ++x) EXPECT_EQ(colour_at(after, x, y), 15 - colour_at(before, x, y));
  }
  // Twice restores.
  engine::invert_rect_bg(d.e(), 80 * 10, 20, 10);
  EXPECT_EQ(d.planes(1), before);
}

// A rectangle larger than the 64 KiB its offsets can reach wraps round the segment: each byte
// is filled or inverted as often as the rectangle covers it.
TEST(Rectangles, OnesLargerThanTheSegmentWrapRoundIt) {
  struct Case {
    const char* name;
    bool invert;
    uint32_t width, rows;
    // Page 1 plane 0 offsets and plane 1 offsets (which plane 0's segment reaches from 32,000
    // on) that change.
    std::function<bool(uint32_t offset)> changed;
  };
  const std::vector<Case> cases = {
      {"fill, 65,536 wide", false, 0x10000, 1, [](uint32_t) { return true; }},
      {"invert, 65,536 wide, twice over", true, 0x10000, 2, [](uint32_t) { return false; }},
      {"invert, 65,536 wide, three times over", true, 0x10000, 3, [](uint32_t) { return true; }},
      // Rows 80 bytes apart wrap after 4,096 rows onto the multiples of 16.
      {"fill, one column of 65,536 rows", false, 1, 0x10000,
       [](uint32_t o) { return o % 16 == 0; }},
      {"invert, one column of 65,536 rows (each offset 16 times)", true, 1, 0x10000,
       [](uint32_t) { return false; }},
      {"invert, one column of 4,097 rows", true, 1, 4097,
       [](uint32_t o) { return o % 16 == 0 && o != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    d.use_page(1);
    d.set_colour(0x10);  // background 1: only plane 0's pass sets bits
    if (c.invert) {
      engine::invert_rect_bg(d.e(), 0, c.width, c.rows);
    } else {
      engine::fill_rect_bg(d.e(), 0, c.width, c.rows);
    }
    const Planes p = d.planes(1);
    for (uint32_t o = 0; o < plane_bytes; ++o) {
      ASSERT_EQ(p[0][o], c.changed(o) ? 0xFF : 0x00) << "offset " << o;
      // Plane 0's segment reaches on through plane 1, which plane 1's own pass of a fill
      // clears again; the inversion leaves plane 1's pass out.
      if (c.invert) {
        ASSERT_EQ(p[1][o], c.changed(o + plane_bytes) ? 0xFF : 0x00) << "offset " << o;
      }
    }
  }
  // On the screen page the segment runs from the game area through the rows below it.
  Drawing d;
  d.use_page(0);
  d.set_colour(0x10);
  engine::fill_rect_bg(d.e(), 0, 0x10000, 2);
  const platform::Vga& vga = d.pc().vga;
  for (uint32_t a = 0; a < 0x10000; ++a) {
    ASSERT_EQ(vga.plane(0)[a], a >= game_area_start ? 0xFF : 0x00) << a;
    ASSERT_EQ(vga.plane(1)[a], 0x00) << a;
  }
}

TEST(Boxes, CornersTheWrongWayRoundDrawNothing) {
  Drawing d;
  d.scribble();
  const Planes before = d.planes(1);
  d.use_page(1);
  d.set_colour(0xF0);
  engine::fill_box(d.e(), 10, 10, 9, 20);
  engine::fill_box(d.e(), 10, 10, 20, 9);
  engine::invert_box(d.e(), 0, 399, 79, 0);
  EXPECT_EQ(d.planes(1), before);
  // One column and one row is a box.
  engine::fill_box(d.e(), 10, 10, 10, 10);
  EXPECT_EQ(d.planes(1)[2][80 * 10 + 10], 0xFF);
}

}  // namespace
}  // namespace velmo::test
