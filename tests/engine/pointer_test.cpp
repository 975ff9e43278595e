// The mouse pointer: what drawing it does to the screen planes at every bit offset and at the
// right edge, that erasing puts back exactly what was there, the POINTER statement and the
// tracking that moves a shown pointer, and HIT_TEST.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "engine/graphics/pointer.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "tools/image/picture_codec.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
using engine::ExitStatus;

// The arrow as it must appear: O colour 15, # colour 0, . the screen as it was.
using Picture = std::array<const char*, 16>;
constexpr Picture arrow = {
    "##..............", "#O#.............", "#OO#............", "#OOO#...........",
    "#OOOO#..........", "#OOOOO#.........", "#OOOOOO#........", "#OOOOOOO#.......",
    "#OOOO###........", "#OO#OO#.........", "#O##OO#.........", "##..#OO#........",
    "....#OO#........", ".....#OO#.......", ".....#OO#.......", "......###.......",
};
constexpr Picture solid = {
    "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO",
    "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO",
    "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO",
    "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO", "OOOOOOOOOOOOOOOO",
};

// The colour of the pixel at `bit` (7 is the leftmost) of byte `offset` of the screen page.
using ColourAt = std::function<int(uint32_t offset, int bit)>;

struct Placement {
  uint16_t x;
  uint16_t y;
  uint16_t origin = 0;
  uint32_t top_left() const { return uint32_t{origin} + y * 80u + x / 8u; }
};

// Compares the 16 rows of 3 bytes under the pointer with the picture drawn over `before`,
// where only the first `written` bytes of each row take the drawing. Empty when they match.
std::string compare_drawn(const ColourAt& now, const ColourAt& before, Placement at,
                          const Picture& picture, int written = 3) {
  const int s = at.x % 8;
  for (int r = 0; r < 16; ++r) {
    for (int p = 0; p < 24; ++p) {
      const uint32_t offset = at.top_left() + r * 80u + p / 8u;
      const int bit = 7 - p % 8;
      const int c = p - s;
      int expected = before(offset, bit);
      if (c >= 0 && c < 16 && p / 8 < written) {
        if (picture[r][c] == 'O') expected = 15;
        if (picture[r][c] == '#') expected = 0;
      }
      if (now(offset, bit) != expected) {
        return "row " + std::to_string(r) + ", pixel " + std::to_string(p) + ": colour " +
               std::to_string(now(offset, bit)) + ", expected " + std::to_string(expected);
      }
    }
  }
  return "";
}

// Mode 12h set and the screen covered with a pattern in which neighbouring pixels differ; the
// routines are called directly.
class Screen {
 public:
  static constexpr uint32_t game_area = 3200;

  Screen() : session_(quiet_options(out_)) {
    platform::Regs r;
    r.ax = 0x0012;
    pc().int86(0x10, r);
    engine::load_pointer_shape(e());
    for (int k = 0; k < 4; ++k) {
      auto& plane = pc().vga.plane(k);
      for (uint32_t i = 0; i < plane.size(); ++i) {
        plane[i] = static_cast<uint8_t>((i * 37 + k * 101) ^ (i >> 7) ^ 0x5A);
      }
      before_[k] = plane;
    }
  }

  engine::Engine& e() { return session_.engine(); }
  platform::Pc& pc() { return session_.pc(); }

  void place(Placement at) {
    e().ds.set_word(sb::pointer_x, at.x);
    e().ds.set_word(sb::pointer_y, at.y);
    e().ds.set_word(sb::origin_offset, at.origin);
  }
  void set_shape(uint16_t image, uint16_t mask) {
    for (int r = 0; r < 16; ++r) {
      e().ds.set_word(static_cast<uint16_t>(layout::pointer_image + 2 * r), image);
      e().ds.set_word(static_cast<uint16_t>(layout::pointer_mask + 2 * r), mask);
    }
  }

  ColourAt now() {
    return [this](uint32_t offset, int bit) { return colour(pc().vga, offset, bit); };
  }
  ColourAt before() {
    return [this](uint32_t offset, int bit) {
      int c = 0;
      for (int k = 0; k < 4; ++k) c |= ((before_[k][game_area + offset] >> bit) & 1) << k;
      return c;
    };
  }
  // Bytes of VGA memory outside the pointer's rows of 3 bytes that differ from the pattern.
  int changed_elsewhere(Placement at) {
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      for (uint32_t i = 0; i < platform::Vga::plane_size; ++i) {
        const uint32_t rel = i - game_area - at.top_left();
        const bool under = i >= game_area + at.top_left() && rel < 16 * 80 && rel % 80 < 3;
        if (!under && pc().vga.plane(k)[i] != before_[k][i]) ++n;
      }
    }
    return n;
  }
  bool all_as_before() {
    for (int k = 0; k < 4; ++k) {
      if (pc().vga.plane(k) != before_[k]) return false;
    }
    return true;
  }

 private:
  static int colour(const platform::Vga& vga, uint32_t offset, int bit) {
    int c = 0;
    for (int k = 0; k < 4; ++k) c |= ((vga.plane(k)[game_area + offset] >> bit) & 1) << k;
    return c;
  }

  std::ostringstream out_;
  app::Session session_;
  std::array<std::array<uint8_t, platform::Vga::plane_size>, 4> before_{};
};

TEST(Pointer, TheArrowAtEveryBitOffsetAndErasingPutsTheScreenBack) {
  // At y = 399 the pointer covers rows 399 to 414 of the page, below the game area.
  for (const Placement at :
       {Placement{0, 0}, Placement{3, 10}, Placement{86, 50}, Placement{325, 200},
        Placement{617, 383}, Placement{100, 399}, Placement{87, 50, 240}}) {
    SCOPED_TRACE("x " + std::to_string(at.x) + ", y " + std::to_string(at.y) + ", origin " +
                 std::to_string(at.origin));
    Screen screen;
    screen.place(at);
    engine::draw_pointer(screen.e());
    EXPECT_EQ(compare_drawn(screen.now(), screen.before(), at, arrow), "");
    EXPECT_EQ(screen.changed_elsewhere(at), 0);
    engine::erase_pointer(screen.e());
    EXPECT_TRUE(screen.all_as_before());
    EXPECT_EQ(screen.pc().vga.sequencer_reg(2), 0x0F);
  }
}

// A row ends at byte 79: from x = 624 on the third byte, from 632 on the second, would be the
// start of the next row, and is left alone. Erasing writes all three back all the same.
TEST(Pointer, AtTheRightEdgeOnlyTheBytesInsideTheRowAreDrawn) {
  struct Case {
    uint16_t x;
    int written;
  };
  for (const Case c : {Case{623, 3}, Case{624, 2}, Case{630, 2}, Case{631, 2}, Case{632, 1},
                       Case{635, 1}, Case{639, 1}}) {
    SCOPED_TRACE("x " + std::to_string(c.x));
    Screen screen;
    screen.set_shape(0xFFFF, 0x0000);
    const Placement at{c.x, 20};
    screen.place(at);
    engine::draw_pointer(screen.e());
    EXPECT_EQ(compare_drawn(screen.now(), screen.before(), at, solid, c.written), "");
    EXPECT_EQ(screen.changed_elsewhere(at), 0);
    // Spoil the bytes the drawing left alone: erasing must put them back too.
    for (int k = 0; k < 4; ++k) {
      for (int r = 0; r < 16; ++r) {
        for (int b = c.written; b < 3; ++b) {
          screen.pc().vga.plane(k)[Screen::game_area + at.top_left() + r * 80 + b] ^= 0xFF;
        }
      }
    }
    engine::erase_pointer(screen.e());
    EXPECT_TRUE(screen.all_as_before());
  }
}

TEST(Pointer, FarBelowTheGameAreaTheAddressingRunsOnInsideTheMachine) {
  // Offsets past the end of VGA memory reach the memory above it, and come back on erase.
  Screen screen;
  platform::Memory& memory = screen.pc().memory;
  const Placement at{320, 0, 0xFF00};
  for (uint16_t i = 0; i < 0x100; ++i) {
    memory.write8(layout::screen_page_segment, static_cast<uint16_t>(at.origin + i), 0xA5);
  }
  screen.place(at);
  engine::draw_pointer(screen.e());
  engine::erase_pointer(screen.e());
  for (uint16_t i = 0; i < 0x100; ++i) {
    ASSERT_EQ(memory.read8(layout::screen_page_segment, static_cast<uint16_t>(at.origin + i)), 0xA5)
        << i;
  }
}

TEST(Pointer, ShowAndHideLeaveTheCallersRegistersAsTheyWere) {
  Screen screen;
  platform::Pc& pc = screen.pc();
  // A caller in the middle of its own drawing (the map mask stays at all planes, as every
  // routine leaves it).
  auto gc = [&](uint8_t index, uint8_t value) {
    pc.out8(0x3CE, index);
    pc.out8(0x3CF, value);
  };
  gc(0, 0x0C);
  gc(1, 0x0F);
  gc(3, 0x18);
  gc(4, 2);
  gc(5, 0x02);
  gc(8, 0x3C);
  gc(7, 0x00);
  pc.out8(0x3C4, 4);
  const Placement at{205, 133};
  screen.place(at);
  auto registers = [&] {
    std::string s = std::to_string(pc.in8(0x3CE)) + "/" + std::to_string(pc.in8(0x3C4)) + ":";
    for (int i = 0; i < 9; ++i) s += " " + std::to_string(pc.vga.graphics_reg(i));
    for (int i = 0; i < 5; ++i) s += " " + std::to_string(pc.vga.sequencer_reg(i));
    return s;
  };
  const std::string kept = registers();
  engine::show_pointer(screen.e());
  EXPECT_EQ(registers(), kept);
  EXPECT_EQ(compare_drawn(screen.now(), screen.before(), at, arrow), "");
  // Erasing programs the map mask itself, so a caller's other map mask stays out of it.
  pc.out8(0x3C4, 2);
  pc.out8(0x3C5, 0x05);
  pc.out8(0x3C4, 1);
  const std::string kept_for_hide = registers();
  engine::hide_pointer(screen.e());
  EXPECT_EQ(registers(), kept_for_hide);
  EXPECT_TRUE(screen.all_as_before());
}

// Scripts, run whole.

std::string set_byte_at(uint16_t offset, int value) {
  return "BYTE_STORE @[" + std::to_string(offset - sb::system_words) +
         "] = " + std::to_string(value) + "\n";
}

ScriptRun run_code(const std::string& code, EngineHarness& h) {
  ScriptRun r = h.run(assemble_script(".code\n" + code + "END\n"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r;
}
ScriptRun run_code(const std::string& code) {
  EngineHarness h;
  return run_code(code, h);
}

// The game area of page 0 at the end of a run.
ColourAt end_screen(const ScriptRun& r) {
  return [&r](uint32_t offset, int bit) {
    int c = 0;
    for (int k = 0; k < 4; ++k) c |= ((r.planes.at(k * 32000u + offset) >> bit) & 1) << k;
    return c;
  };
}
int black(uint32_t, int) {
  return 0;
}
bool screen_blank(const ScriptRun& r) {
  for (uint32_t i = 0; i < 4 * 32000u; ++i) {
    if (r.planes.at(i) != 0) return false;
  }
  return true;
}

const std::string at_100_50 = "POINTER 3, 100, 50\n";

TEST(PointerStatement, ShowingTwiceDrawsOnceAndHidingPutsTheScreenBack) {
  const ScriptRun shown = run_code(at_100_50 + "POINTER 0\nPOINTER 0\n");
  EXPECT_EQ(shown.byte(layout::pointer_visible), 1);
  EXPECT_EQ(compare_drawn(end_screen(shown), black, {100, 50}, arrow), "");
  // A second drawing would have saved the arrow as the screen under it.
  for (uint16_t i = 0; i < 4 * layout::pointer_save_plane; ++i) {
    ASSERT_EQ(shown.byte(static_cast<uint16_t>(layout::pointer_save + i)), 0) << i;
  }
  const ScriptRun hidden = run_code(at_100_50 + "POINTER 0\nPOINTER 0\nPOINTER 1\n");
  EXPECT_EQ(hidden.byte(layout::pointer_visible), 0);
  EXPECT_TRUE(screen_blank(hidden));
}

TEST(PointerStatement, HidingAHiddenPointerWritesNothing) {
  // Had the hide erased, the saved bytes would show on the screen.
  std::string spoil;
  for (int i = 0; i < 4 * layout::pointer_save_plane; ++i) {
    spoil += set_byte_at(static_cast<uint16_t>(layout::pointer_save + i), 0xFF);
  }
  const ScriptRun r = run_code(at_100_50 + spoil + "POINTER 1\n");
  EXPECT_EQ(r.byte(layout::pointer_visible), 0);
  EXPECT_TRUE(screen_blank(r));
}

TEST(PointerStatement, OtherModesDoNothing) {
  for (const char* mode : {"2", "4", "255", "0xFFFF"}) {
    SCOPED_TRACE(mode);
    const ScriptRun shown = run_code(at_100_50 + "POINTER 0\nPOINTER " + mode + "\n");
    EXPECT_EQ(shown.byte(layout::pointer_visible), 1);
    EXPECT_EQ(compare_drawn(end_screen(shown), black, {100, 50}, arrow), "");
    const ScriptRun hidden = run_code(at_100_50 + "POINTER " + mode + "\n");
    EXPECT_EQ(hidden.byte(layout::pointer_visible), 0);
    EXPECT_TRUE(screen_blank(hidden));
  }
}

TEST(PointerStatement, MovingTheMouseReachesThePositionAtTheNextStatement) {
  for (const bool driver : {true, false}) {
    SCOPED_TRACE(driver ? "mouse driver" : "no mouse driver");
    EngineHarness h;
    h.options.pc.mouse_driver = driver;
    const ScriptRun r = run_code(at_100_50 + "LET A = sys(pointer_x)\nLET B = sys(pointer_y)\n", h);
    EXPECT_EQ(r.var('A'), 100);
    EXPECT_EQ(r.var('B'), 50);
    if (driver) {
      EXPECT_EQ(h.session().pc().mouse.x(), 100);
      EXPECT_EQ(h.session().pc().mouse.y(), 90);
    } else {
      EXPECT_EQ(r.word(layout::fallback_x), 100);
      EXPECT_EQ(r.word(layout::fallback_y), 90);
    }
    // A hidden pointer is not drawn wherever it goes.
    EXPECT_TRUE(screen_blank(r));
  }
}

TEST(TrackPointer, AShownPointerFollowsTheMouseAndAHiddenOneIsOnlyStored) {
  std::istringstream events("1 mouse 300 240\n");
  const std::string wait_for_move = "WHILE sys(pointer_x) == 100 {\n}\n";
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    EngineHarness h;
    h.options.events = host::parse_events(events, "pointer.events");
    events.clear();
    events.seekg(0);
    h.options.turns_per_tick = 100;
    std::string code = at_100_50;
    code += (shown ? "POINTER 0\n" : "") + wait_for_move;
    const ScriptRun r = run_code(code, h);
    EXPECT_EQ(r.word(sb::pointer_x), 300);
    EXPECT_EQ(r.word(sb::pointer_y), 200);
    if (shown) {
      EXPECT_EQ(compare_drawn(end_screen(r), black, {300, 200}, arrow), "");
      // The old place is black again: only the new arrow is on the screen.
      const ScriptRun only_there = run_code("POINTER 3, 300, 200\nPOINTER 0\n");
      EXPECT_EQ(r.planes, only_there.planes);
    } else {
      EXPECT_TRUE(screen_blank(r));
    }
  }
}

// The state block brings a pointer position but not the bytes under the arrow: a load while
// the pointer is shown must leave no arrow where it was, nor the bytes from there where it goes.
TEST(TrackPointer, ALoadWhileThePointerIsShownLeavesNoArrowBehind) {
  // A screen on which the bytes under the arrow differ from place to place.
  tools::image::IndexedImage background{640, 400, {}};
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x)
      background.pixels.push_back(static_cast<uint8_t>((x / 8 * 5 + x % 8 * 3 + y * 7) % 16));
  }
  const Bytes picture = tools::image::encode_picture(background, 0, 0, {});
  // Loaded into the data bank, clear of the script.
  ASSERT_LT(picture.size(), 45056u);
  auto run_on_background = [&](const std::string& code) {
    EngineHarness h;
    h.add_file("back.img", picture);
    return run_code(code, h);
  };
  // Saved at (100, 50); loaded while shown at (300, 200); then moved on to (500, 300).
  const std::string moved_on = "POINTER 3, 500, 300\nLET A = 0\n";
  const ScriptRun only_there = run_on_background(
      "LET bank_select = 1\nLOAD_IMAGE \"back.img\"\nPOINTER 3, 500, 300\nPOINTER 0\n");
  for (const char* command : {"0", "2"}) {
    SCOPED_TRACE(std::string("SAVE_LOAD ") + command);
    std::string code =
        "IF flag(9) == 0 {\nSET_FLAGS 9, 1\nLET bank_select = 1\nLOAD_IMAGE \"back.img\"\n";
    code += at_100_50 + "SAVE_LOAD 1, 3\nPOINTER 3, 300, 200\nPOINTER 0\n";
    code += std::string("SAVE_LOAD ") + command + ", 3\n}\n" + moved_on;
    const ScriptRun r = run_on_background(code);
    EXPECT_EQ(r.word(sb::pointer_x), 500);
    EXPECT_EQ(r.byte(layout::pointer_visible), 1);
    size_t differing = 0;
    for (size_t i = 0; i < r.planes.size(); ++i) differing += r.planes[i] != only_there.planes[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST(HitTest, TheFirstRectangleThatHoldsThePointGivesItsCode) {
  const std::string table =
      "rects:\n"
      ".hitrect 1, 10, 10, 20, 20\n"
      ".hitrect 2, 15, 15, 30, 30\n"   // overlaps the first
      ".hitrect 3, 50, 40, 40, 60\n"   // x1 > x2: holds nothing
      ".hitrect 4, 0, 100, 639, 99\n"  // y1 > y2
      ".hitrect 5, 60, 0, 70, 0xFFFF\n"
      ".hitend\n"
      ".hitrect 6, 0, 0, 639, 399\n"  // past the end entry
      "empty:\n"
      ".hitend\n";
  struct Case {
    const char* table;
    int x, y;
    uint16_t code;
  };
  const Case cases[] = {
      {"rects", 12, 12, 1},      {"rects", 16, 16, 1},      {"rects", 25, 25, 2},
      {"rects", 10, 10, 1},      {"rects", 20, 20, 1},      {"rects", 10, 20, 1},
      {"rects", 30, 30, 2},      {"rects", 15, 30, 2},      {"rects", 31, 30, 0xFFFF},
      {"rects", 9, 15, 0xFFFF},  {"rects", 45, 50, 0xFFFF}, {"rects", 50, 40, 0xFFFF},
      {"rects", 5, 100, 0xFFFF}, {"rects", 65, 0xFFFF, 5},  {"rects", 0, 0, 0xFFFF},
      {"empty", 0, 0, 0xFFFF},   {"empty", 12, 12, 0xFFFF},
  };
  std::string code;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    code += "HIT_TEST " + std::string(c.table) + ", " + std::to_string(c.x) + ", " +
            std::to_string(c.y) + "\nWORD_STORE @[" +
            std::to_string((sb::user_area - sb::system_words) / 2 + i) + "] = S\n";
  }
  const ScriptRun r = [&] {
    EngineHarness h;
    ScriptRun run = h.run(assemble_script(table + ".code\n" + code + "END\n"));
    EXPECT_EQ(run.status, ExitStatus::ok) << run.diagnostics;
    return run;
  }();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(r.word(static_cast<uint16_t>(sb::user_area + 2 * i)), c.code)
        << c.table << " (" << c.x << ", " << c.y << ")";
  }
}

TEST(HitTest, ATableWithoutItsEndEntryIsSearchedOnceRoundTheSegment) {
  std::ostringstream out;
  app::Session session(quiet_options(out));
  engine::Engine& e = session.engine();
  std::memset(session.pc().memory.ram_segment(layout::data_segment), 0, 0x10000);
  // Every entry is code 0 holding only (0, 0); nothing ends the table.
  EXPECT_EQ(engine::hit_test(e, 0, 3, 3), 0xFFFF);
  EXPECT_EQ(engine::hit_test(e, 7, 3, 3), 0xFFFF);
  // The last entry of the pass, at FFFAh, runs over the end of the segment: x2 and y2 are the
  // words at 0 and 2 (which make entry 0 hold nothing).
  e.ds.set_word(0xFFFA, 7);
  e.ds.set_word(0x0000, 9);
  e.ds.set_word(0x0002, 9);
  EXPECT_EQ(engine::hit_test(e, 0, 3, 3), 7);
}

}  // namespace
}  // namespace velmo::test
