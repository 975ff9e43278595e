// Screen transitions: the chord arithmetic, the single-pixel copy through write mode 2, the
// circle reveal over whole and partial rectangles (ending on the new picture, with the edges
// it never writes left alone), and the TRANSITION statement's pages, effects and waits.
#include "engine/graphics/transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/pages.h"
#include "engine/graphics/vga_registers.h"
#include "host/headless/headless_host.h"
#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::TransitionArea;

// --- chord_half_width ------------------------------------------------------------------------

TEST(ChordHalfWidth, HandComputedValues) {
  struct Case {
    int d;
    int r;
    int want;
  };
  const std::vector<Case> cases = {
      // On the centre row: r itself (no subtraction, 0 < k).
      {0, 5, 5},
      {0, 1, 1},
      // Without a subtraction, rounded down by one once 2v reaches k.
      {3, 5, 4},
      {-1, 1, 1},
      {1, 2, 2},
      // One subtraction (16 - 11 = 5 < 9).
      {4, 5, 3},
      // Two subtractions leave v = 5, k = 7.
      {-5, 5, 2},
      // Nineteen subtractions leave v = 123, k = 163: 80, the exact root of 10000 - 3600.
      {60, 100, 80},
      {-60, 100, 80},
      // At or below r rows under the centre.
      {5, 5, 0},
      {6, 5, 0},
      {0, 0, 0},
      // Above by more than r: every odd number down to 1 is taken and k ends at -1.
      {-6, 5, -2},
      {-7, 5, -2},
      {-1, 0, -2},
      {-2, 1, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::chord_half_width(c.d, c.r), c.want) << "d " << c.d << ", r " << c.r;
  }
}

TEST(ChordHalfWidth, OutsideTheCircleOnlyTheTwoMarkers) {
  for (int r = 0; r < 700; ++r) {
    for (int d = r; d < r + 40; ++d) ASSERT_EQ(engine::chord_half_width(d, r), 0) << d << ", " << r;
    for (int d = -r - 40; d < -r; ++d) {
      ASSERT_EQ(engine::chord_half_width(d, r), -2) << d << ", " << r;
    }
    // Inside, never wider than the circle of step r.
    for (int d = -r; d < r; ++d) {
      const int hw = engine::chord_half_width(d, r);
      ASSERT_GE(hw, 0) << d << ", " << r;
      ASSERT_LE(hw, r) << d << ", " << r;
    }
  }
}

// --- The screen and the off-screen pages, called directly ------------------------------------

constexpr uint32_t game_area = 40 * 80;
using Planes = std::array<std::array<uint8_t, platform::Vga::plane_size>, 4>;

// Mode 12h with the page table filled; pages 1 and 2 and the whole of VGA memory hold patterns
// in which neighbouring pixels differ and the three differ from each other.
class Pages {
 public:
  Pages() : session_(quiet_options(out_)) { fill(); }
  // With a host of the test's own, which sees each step of a reveal.
  explicit Pages(host::Host& host) : session_(quiet_options(out_), host) { fill(); }

  engine::Engine& e() { return session_.engine(); }
  platform::Pc& pc() { return session_.pc(); }

 private:
  void fill() {
    engine::fill_page_table(e());
    platform::Regs r;
    r.ax = 0x0012;
    pc().int86(0x10, r);
    for (int k = 0; k < 4; ++k) {
      auto& plane = pc().vga.plane(k);
      for (uint32_t i = 0; i < plane.size(); ++i) plane[i] = pattern(0, k, i);
      for (int page = 1; page <= 2; ++page) {
        for (uint32_t i = 0; i < layout::plane_bytes; ++i) {
          pc().memory.write8(engine::own_plane_segment(e(), page, k), static_cast<uint16_t>(i),
                             pattern(page, k, i));
        }
      }
    }
    before_ = screen();
  }

 public:
  Planes screen() {
    Planes out;
    for (int k = 0; k < 4; ++k) out[k] = std::as_const(pc().vga).plane(k);
    return out;
  }
  const Planes& before() const { return before_; }

  // The colour at byte `offset` (of the page's segment), bit `bit`.
  static int colour(const Planes& p, uint32_t offset, int bit) {
    int c = 0;
    for (int k = 0; k < 4; ++k) c |= ((p[k][(game_area + offset) & 0xFFFF] >> bit) & 1) << k;
    return c;
  }
  int source_colour(int page, uint16_t offset, int bit) {
    int c = 0;
    for (int k = 0; k < 4; ++k) {
      c |= ((pc().memory.read8(engine::own_plane_segment(e(), page, k), offset) >> bit) & 1) << k;
    }
    return c;
  }

  // Every pixel of VGA memory: the source pixel inside (x1, y1)-(x2, y2) inclusive, as before
  // elsewhere. Empty when the screen matches.
  std::string compare(const TransitionArea& a, int x1, int y1, int x2, int y2) {
    const Planes now = screen();
    int wrong = 0;
    std::string first;
    for (uint32_t i = 0; i < platform::Vga::plane_size; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        const int rel = static_cast<int>(i) - static_cast<int>(game_area);
        const int y = rel >= 0 ? rel / 80 : -1;
        const int x = rel >= 0 ? (rel % 80) * 8 + 7 - bit : -1;
        const bool inside = rel >= 0 && x >= x1 && x <= x2 && y >= y1 && y <= y2;
        int want = colour(before_, static_cast<uint32_t>(rel), bit);
        if (inside) {
          const int sx = x - a.dx;
          const int sy = y - a.dy;
          want = source_colour(a.source_page, static_cast<uint16_t>(sy * 80 + sx / 8), 7 - sx % 8);
        }
        const int got = colour(now, static_cast<uint32_t>(rel), bit);
        if (got != want && wrong++ == 0) {
          first = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " (byte " +
                  std::to_string(i) + "): " + std::to_string(got) + ", expected " +
                  std::to_string(want);
        }
      }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels wrong, first " + first;
  }

 private:
  static uint8_t pattern(int page, int k, uint32_t i) {
    return static_cast<uint8_t>((i * (37 + 14 * page)) ^ (i >> (7 - page)) ^ (k * 101 + page * 77));
  }

  std::ostringstream out_;
  app::Session session_;
  Planes before_;
};

TEST(RevealPixel, ProgramsWriteModeTwoAndChangesOnlyItsPixel) {
  struct Case {
    int px;
    int py;
    int16_t dx;
    int16_t dy;
    uint16_t origin;
    uint16_t page;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0, 1},
      {7, 0, 0, 0, 0, 2},
      {100, 37, 0, 0, 0, 1},
      {203, 150, 5, -3, 0, 2},
      {634, 399, -2, 0, 0, 1},
      {321, 10, 100, 7, 80 * 3 + 1, 2},
      // A source pixel left of column 0 lies in the byte before the row.
      {3, 20, 5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.py));
    Pages p;
    p.e().ds.set_word(layout::sb::origin_offset, c.origin);
    TransitionArea a;
    a.dx = c.dx;
    a.dy = c.dy;
    a.source_page = c.page;
    engine::reveal_pixel(p.e(), a, c.px, c.py);

    const platform::Vga& vga = p.pc().vga;
    EXPECT_EQ(vga.graphics_reg(0), 0x0F);
    EXPECT_EQ(vga.graphics_reg(1), 0x0F);
    EXPECT_EQ(vga.graphics_reg(3), 0);
    EXPECT_EQ(vga.graphics_reg(5), 2);
    EXPECT_EQ(vga.graphics_reg(8), 0x80 >> (c.px % 8));

    const int sx = c.px - c.dx;
    const int sy = c.py - c.dy;
    const auto source = static_cast<uint16_t>(c.origin + sy * 80 + (sx >> 3));
    const int want = p.source_colour(c.page, source, 7 - (sx & 7));
    const uint32_t at = c.origin + c.py * 80u + c.px / 8u;
    const int bit = 7 - c.px % 8;
    const Planes now = p.screen();
    EXPECT_EQ(Pages::colour(now, at, bit), want);
    Planes expected = p.before();
    for (int k = 0; k < 4; ++k) {
      auto& b = expected[k][game_area + at];
      b = static_cast<uint8_t>((b & ~(1 << bit)) | (((want >> k) & 1) << bit));
    }
    EXPECT_TRUE(now == expected) << "other pixels changed";
  }
}

TEST(CircleReveal, EndsOnTheNewPictureInsideTheEdgesItNeverWrites) {
  struct Case {
    const char* name;
    uint16_t sx1, sy1, sx2, sy2, page, x, y;
    int min_missed;  // pixels the steps leave to the final copy
    int max_missed;
  };
  const std::vector<Case> cases = {
      // The steps alone reach every pixel of the full screen.
      {"the full screen", 0, 0, 639, 399, 1, 0, 0, 0, 0},
      // Too few steps for the corner blocks: thousands of pixels would stay old.
      {"the top left quarter", 0, 0, 319, 199, 1, 0, 0, 2000, 20000},
      {"a tall strip", 600, 0, 639, 399, 2, 200, 0, 0, 20000},
      {"moved, unaligned, from page 2", 100, 50, 300, 170, 2, 13, 207, 0, 20000},
      {"three pixels square", 40, 40, 43, 43, 1, 9, 9, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages p;
    const TransitionArea a = engine::transition_area(c.sx1, c.sy1, c.sx2, c.sy2, c.page, c.x, c.y);
    const int missed = engine::circle_reveal(p.e(), a);
    EXPECT_GE(missed, c.min_missed);
    EXPECT_LE(missed, c.max_missed);
    // Written: X < px < X + W - 1 and Y < py < Y + H - 1.
    EXPECT_EQ(p.compare(a, a.x + 1, a.y + 1, a.x + a.width - 2, a.y + a.height - 2), "");
    EXPECT_EQ(p.pc().vga.sequencer_reg(2), 0x0F);
  }
}

// Colour 15 onto colour 0: the screen after `steps` steps of the full screen's 639.
Planes revealed_after(int steps) {
  Pages p;
  for (int k = 0; k < 4; ++k) {
    p.pc().vga.plane(k).fill(0);
    for (uint32_t i = 0; i < layout::plane_bytes; ++i) {
      p.pc().memory.write8(engine::own_plane_segment(p.e(), 1, k), static_cast<uint16_t>(i), 0xFF);
    }
  }
  EXPECT_EQ(engine::circle_reveal(p.e(), engine::transition_area(0, 0, 639, 399, 1, 0, 0), steps),
            0);
  return p.screen();
}

bool is_new(const Planes& screen, int x, int y) {
  const int c = Pages::colour(screen, static_cast<uint32_t>(y * 80 + x / 8), 7 - x % 8);
  EXPECT_TRUE(c == 0 || c == 15) << x << ", " << y;
  return c == 15;
}

TEST(CircleReveal, ScattersOnePixelPerBlockAndStep) {
  // The block around the centre (319, 199) is reached from the first step on.
  struct Case {
    int steps;
    std::vector<std::pair<int, int>> offsets;  // (x, y) in the block, row by row
  };
  const std::vector<Case> cases = {
      {1, {{0, 0}}},
      {2, {{0, 0}, {11, 7}}},
      {4, {{0, 0}, {1, 7}, {11, 7}, {6, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const Planes screen = revealed_after(c.steps);
    std::vector<std::pair<int, int>> got;
    for (int oy = 0; oy < 16; ++oy) {
      for (int ox = 0; ox < 16; ++ox) {
        if (is_new(screen, 304 + ox, 192 + oy)) got.emplace_back(ox, oy);
      }
    }
    EXPECT_EQ(got, c.offsets);
  }
}

TEST(CircleReveal, OpensFromTheCentre) {
  const int steps = 160;
  const Planes screen = revealed_after(steps);
  int in_centre_block = 0;
  int left = 640;
  int right = -1;
  int top = 400;
  int bottom = -1;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!is_new(screen, x, y)) continue;
      if (x >= 304 && x < 320 && y >= 192 && y < 208) ++in_centre_block;
      left = std::min(left, x / 16 * 16);
      right = std::max(right, x / 16 * 16);
      top = std::min(top, y / 16 * 16);
      bottom = std::max(bottom, y / 16 * 16);
    }
  }
  // A new pixel in every step, all different.
  EXPECT_EQ(in_centre_block, steps);
  // The blocks reached: a step's radius (159) from the centre, and one block more.
  EXPECT_EQ(left, 144);
  EXPECT_EQ(right, 480);
  EXPECT_EQ(top, 16);
  EXPECT_EQ(bottom, 368);
}

// The reveal as a pixel-by-pixel copy of the steps' pixels and then of every interior pixel
// the steps missed, each through reveal_pixel (its registers programmed afresh).
void reveal_by_pixels(
    engine::Engine& e, const TransitionArea& a, int max_steps,
    const std::function<void()>& after_step = [] {}) {
  const int steps = std::max(a.width, a.height);
  const auto floor16 = [](int v) { return v & ~15; };
  std::vector<std::pair<int, int>> written;
  for (int r = 0; r < std::min(steps, max_steps); ++r) {
    const int cx = a.x + a.width / 2;
    const int cy = a.y + a.height / 2;
    const int ox = (-5 * r) & 15;
    const int oy = ((123 * r) & 255) >> 4;
    const int last_row = std::min(floor16(a.y + a.height - 1) + 16, floor16(cy + r) + 16);
    for (int by = std::max(std::max(0, floor16(a.y) - 16), floor16(cy - r) - 16); by <= last_row;
         by += 16) {
      const int hw = engine::chord_half_width(by - cy, r);
      const int last = std::min(floor16(a.x + a.width - 1) + 16, floor16(cx + hw) + 16);
      for (int bx = std::max(std::max(0, floor16(a.x) - 16), floor16(cx - hw) - 16); bx <= last;
           bx += 16) {
        const int px = bx + ox;
        const int py = by + oy;
        if (a.x < px && px < a.x + a.width - 1 && a.y < py && py < a.y + a.height - 1) {
          engine::reveal_pixel(e, a, px, py);
          written.emplace_back(px, py);
        }
      }
    }
    after_step();
  }
  if (max_steps < steps) return;
  std::sort(written.begin(), written.end());
  for (int py = a.y + 1; py < a.y + a.height - 1; ++py) {
    for (int px = a.x + 1; px < a.x + a.width - 1; ++px) {
      if (!std::binary_search(written.begin(), written.end(), std::pair{px, py})) {
        engine::reveal_pixel(e, a, px, py);
      }
    }
  }
}

// The reveal programs the graphics controller only where a register changes, and leaves the
// planes, the latches and the registers as the pixel-by-pixel copy leaves them, whole or cut
// short, after drawing that left other register values behind.
TEST(CircleReveal, LeavesWhatThePixelByPixelCopyLeaves) {
  struct Case {
    const char* name;
    uint16_t sx1, sy1, sx2, sy2, page, x, y;
    int max_steps;
    // The screen page's plane 0 moved over the data segment: the reveal's writes land on the
    // page table, and later pixels read the segments they left there.
    bool screen_over_data = false;
  };
  const std::vector<Case> cases = {
      {"the full screen", 0, 0, 639, 399, 1, 0, 0, 1000},
      {"the full screen, written over the page table", 0, 0, 639, 399, 1, 0, 0, 1000, true},
      {"the full screen, cut short", 0, 0, 639, 399, 1, 0, 0, 77},
      {"the top left quarter", 0, 0, 319, 199, 1, 0, 0, 1000},
      {"moved, unaligned, from page 2", 100, 50, 300, 170, 2, 13, 207, 1000},
      {"a tall strip, one step", 600, 0, 639, 399, 2, 200, 0, 1},
      {"three pixels square", 40, 40, 43, 43, 1, 9, 9, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransitionArea a = engine::transition_area(c.sx1, c.sy1, c.sx2, c.sy2, c.page, c.x, c.y);
    Pages got;
    Pages want;
    for (Pages* p : {&got, &want}) {
      if (c.screen_over_data) {
        p->e().ds.set_word(layout::page_plane_entry(0, 0), layout::data_segment + 0x0C00);
      }
      for (uint8_t r : {0, 1, 3, 5, 8})
        engine::vga::set_gc(p->pc(), r, static_cast<uint8_t>(0x11 * r + 1));
      p->pc().memory.read8(0xA000, 0x1234);
    }
    engine::circle_reveal(got.e(), a, c.max_steps);
    engine::vga::set_map_mask(want.pc(), 0x0F);
    reveal_by_pixels(want.e(), a, c.max_steps);
    EXPECT_TRUE(got.screen() == want.screen());
    EXPECT_TRUE(std::equal(got.e().ds.data(), got.e().ds.data() + 0x10000, want.e().ds.data()));
    const platform::Vga& g = got.pc().vga;
    const platform::Vga& w = want.pc().vga;
    for (int r = 0; r < 9; ++r) EXPECT_EQ(g.graphics_reg(r), w.graphics_reg(r)) << r;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.latch(k), w.latch(k)) << k;
    EXPECT_EQ(g.sequencer_reg(2), w.sequencer_reg(2));
  }
}

// What a window could show after a step, and what the next step's writes start from: the
// planes, the latches, the registers and the data segment, as one FNV-1a digest.
uint64_t step_digest(Pages& p) {
  uint64_t h = 0xCBF29CE484222325u;
  const auto add = [&h](uint8_t b) { h = (h ^ b) * 0x100000001B3u; };
  const platform::Vga& vga = p.pc().vga;
  for (int k = 0; k < 4; ++k) {
    for (uint8_t b : vga.plane(k)) add(b);
    add(vga.latch(k));
  }
  for (int r = 0; r < 9; ++r) add(vga.graphics_reg(r));
  add(vga.sequencer_reg(2));
  std::for_each(p.e().ds.data(), p.e().ds.data() + 0x10000, add);
  return h;
}

// The host of a window sees the picture after every step; this one keeps its digest.
class StepDigests : public host::HeadlessHost {
 public:
  explicit StepDigests(std::ostream& console) : HeadlessHost({}, std::nullopt, console) {}
  void drawing_progress(host::Machine& /*machine*/, int /*done*/, int /*total*/) override {
    digests.push_back(step_digest(*pages));
  }
  Pages* pages = nullptr;
  std::vector<uint64_t> digests;
};

// Every intermediate picture of the reveal, not only the last, is the pixel-by-pixel copy's:
// over rectangles of several sizes and centres, some running off the screen's edges (their
// offsets wrap round the page), and with the source planes in the video window or the screen
// over the page table, where each pixel must still go on its own.
TEST(CircleReveal, EveryStepLeavesWhatThePixelByPixelCopyLeaves) {
  struct Case {
    const char* name;
    uint16_t sx1, sy1, sx2, sy2, page, x, y;
    enum class Place { own, sources_in_window, screen_over_data } place = Place::own;
  };
  const std::vector<Case> cases = {
      {"the full screen", 0, 0, 639, 399, 1, 0, 0},
      {"a small box off centre", 40, 30, 97, 71, 2, 421, 77},
      {"off the right and bottom edges", 0, 0, 199, 149, 1, 560, 300},
      {"off the left and top edges", 100, 100, 229, 189, 2, 0xFFD8, 0xFFEC},
      {"a wide strip", 0, 190, 639, 205, 1, 0, 190},
      // Each pixel's source is the screen pixel 16 to its left: what the step wrote just before.
      {"sources in the video window", 100, 100, 259, 219, 1, 116, 100,
       Case::Place::sources_in_window},
      {"the full screen over the page table", 0, 0, 639, 399, 1, 0, 0,
       Case::Place::screen_over_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransitionArea a = engine::transition_area(c.sx1, c.sy1, c.sx2, c.sy2, c.page, c.x, c.y);
    std::ostringstream console;
    StepDigests host(console);
    Pages got(host);
    Pages want;
    host.pages = &got;
    for (Pages* p : {&got, &want}) {
      for (int k = 0; k < 4; ++k) {
        if (c.place == Case::Place::sources_in_window) {
          p->e().ds.set_word(layout::page_plane_entry(c.page, k), layout::screen_page_segment);
        }
      }
      if (c.place == Case::Place::screen_over_data) {
        p->e().ds.set_word(layout::page_plane_entry(0, 0), layout::data_segment + 0x0C00);
      }
      p->pc().memory.read8(0xA000, 0x1234);
    }
    engine::circle_reveal(got.e(), a);
    const uint64_t got_end = step_digest(got);
    std::vector<uint64_t> want_digests;
    engine::vga::set_map_mask(want.pc(), 0x0F);
    reveal_by_pixels(want.e(), a, std::numeric_limits<int>::max(),
                     [&] { want_digests.push_back(step_digest(want)); });
    ASSERT_EQ(host.digests.size(), want_digests.size());
    for (size_t i = 0; i < want_digests.size(); ++i) {
      ASSERT_EQ(host.digests[i], want_digests[i]) << "after step " << i + 1;
    }
    EXPECT_EQ(got_end, step_digest(want));
  }
}

TEST(CircleReveal, RectanglesWithoutAnInteriorChangeNothing) {
  struct Case {
    const char* name;
    uint16_t sx1, sy1, sx2, sy2;
  };
  const std::vector<Case> cases = {
      {"empty", 10, 10, 10, 10},
      {"two pixels wide", 0, 0, 2, 399},
      {"two rows high", 0, 0, 639, 2},
      {"reversed", 300, 200, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages p;
    engine::circle_reveal(p.e(), engine::transition_area(c.sx1, c.sy1, c.sx2, c.sy2, 1, 0, 0));
    EXPECT_TRUE(p.screen() == p.before());
  }
}

// --- The statement ---------------------------------------------------------------------------

struct StatementRun {
  ScriptRun r;
  uint64_t ticks = 0;
  int colour_at(int x, int y) const {
    int c = 0;
    for (int k = 0; k < 4; ++k) {
      c |= ((r.planes.at(k * layout::plane_bytes + static_cast<size_t>(80 * y + x / 8)) >>
             (7 - x % 8)) &
            1)
           << k;
    }
    return c;
  }
};

// Page 1 in colour 10, page 2 in colour 5, the screen in colour 0, then the statement.
StatementRun run_transition(const std::string& arguments) {
  EngineHarness h;
  StatementRun out;
  out.r =
      h.run(assemble_script(".code\n"
                            "LET active_page = 1\nSET_COLOUR 0xA0\nFILL_BOX 0, 0, 79, 399\n"
                            "LET active_page = 2\nSET_COLOUR 0x50\nFILL_BOX 0, 0, 79, 399\n"
                            "TRANSITION " +
                            arguments + "\nEND\n"));
  EXPECT_EQ(out.r.status, engine::ExitStatus::ok) << out.r.diagnostics;
  out.ticks = h.session().host().clock();
  return out;
}

TEST(TransitionStatement, ChoosesTheSourcePageAndTheEffectAndNeverWaits) {
  struct Case {
    std::string arguments;
    int centre;  // colour of the screen's centre afterwards
  };
  const std::vector<Case> cases = {
      {"0, 0, 639, 399, 0, 0, 0, 0, 0, 0", 10},
      {"0, 0, 639, 399, 1, 0, 0, 0, 0, 0", 10},
      {"0, 0, 639, 399, 2, 0, 0, 0, 0, 0", 5},
      {"0, 0, 639, 399, 3, 0, 0, 0, 0, 0", 5},
      // Effects 1 and 2 and every other number: nothing.
      {"0, 0, 639, 399, 1, 0, 0, 0, 1, 0", 0},
      {"0, 0, 639, 399, 1, 0, 0, 0, 2, 0", 0},
      {"0, 0, 639, 399, 1, 0, 0, 0, 3, 0", 0},
      {"0, 0, 639, 399, 1, 0, 0, 0, 0xFFFF, 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const StatementRun t = run_transition(c.arguments);
    EXPECT_EQ(t.colour_at(320, 200), c.centre);
    EXPECT_EQ(t.colour_at(0, 200), 0);  // the left column is never written
    EXPECT_EQ(t.ticks, 0u);
  }
}

}  // namespace
}  // namespace velmo::test
