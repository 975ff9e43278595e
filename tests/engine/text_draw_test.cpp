// The text statements as scripts use them: characters drawn at the cursor, texts kept in
// memory, numbers, the waits, the window, the colour and the boxes, checked through the planes
// and the data segment a run leaves.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/layout.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/test_font.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = layout::sb;
using engine::ExitStatus;
using Request = TestFont::Request;

constexpr size_t plane_bytes = layout::plane_bytes;

struct TextRun {
  ScriptRun r;
  std::vector<Request> requests;
  uint64_t ticks = 0;

  uint8_t plane_byte(int page, int plane, int column, int row) const {
    // The snapshot holds the four planes of page 0, then those of page 1 and so on, each plane 80
    // bytes to a line. Columns are bytes, eight pixels wide.
    return r.planes.at((4 * page + plane) * plane_bytes + static_cast<size_t>(80 * row + column));
  }
  int colour_at(int page, int x, int y) const {
    int c = 0;
    // Bit k of the colour comes from plane k, and the leftmost pixel of a byte is its bit 7. For x
    // = 10 that is column 1, bit 5 in each plane.
    for (int k = 0; k < 4; ++k) c |= ((plane_byte(page, k, x / 8, y) >> (7 - x % 8)) & 1) << k;
    return c;
  }
};

TextRun run(const std::string& source, const std::string& events = {}) {
  // Declared before the harness, which keeps a pointer to it, so that it is destroyed after the
  // harness.
  TestFont font;
  EngineHarness h;
  h.fonts = &font;
  std::istringstream in(events);
  h.options.events = host::parse_events(in, "test.events");
  TextRun out;
  out.r = h.run(assemble_script(source));
  // An expectation, since gtest's fatal assertions cannot be used in a function that returns a
  // value. After a failed run the test goes on with the results it has.
  EXPECT_EQ(out.r.status, ExitStatus::ok) << out.r.diagnostics;
  out.requests = font.requests;
  // Time is the host's simulated clock, so tests can compare waits with exact tick counts.
  out.ticks = h.session().host().clock();
  return out;
}

TextRun run_code(const std::string& code, const std::string& events = {}) {
  return run(".code\n" + code + "\nEND\n", events);
}

std::string set_byte(const std::string& name, int value) {
  // Some system variables are single bytes sharing a word, such as glyph_style and number_format.
  // LET stores a whole word and would overwrite the other half, so these go through BYTE_STORE
  // with an offset from system_words.
  return "BYTE_STORE @[" + name + " - system_words] = " + std::to_string(value) + "\n";
}
std::string set_word(const std::string& name, int value) {
  return "LET " + name + " = " + std::to_string(value) + "\n";
}

// --- Characters at the cursor -----------------------------------------------------------------

TEST(TextCharacters, EachIsDrawnAtTheCursorInTheTextColourOnTheActivePage) {
  // Two-byte characters at columns 0, 2, ... 78, then the next line; the last one lands at
  // column 0 of row 16. One-byte characters after it.
  std::string text;
  // Forty of them fill the 80 columns, two columns each, and the 41st has to wrap.
  for (int i = 0; i < 41; ++i) text += "亜";
  const TextRun t = run_code(set_word("active_page", 2) + "SET_COLOUR 0x4E\n\"" + text + "AB\"");
  const Bytes wide = TestFont::made_pattern(0x889F, 16, 16);
  const Bytes a = TestFont::made_pattern('A', 8, 16);
  for (const auto& [column, row] : {std::pair{0, 0}, std::pair{78, 0}, std::pair{0, 16}}) {
    SCOPED_TRACE(column);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // A 16-pixel row is two bytes of the pattern, leftmost pixel in bit 7 of the first. In 4Eh
        // the low digit E is the text colour and the high digit 4 the background, and both are
        // drawn.
        const bool set = (wide[2 * y + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(t.colour_at(2, column * 8 + x, row + y), set ? 0xE : 0x4) << x << ", " << y;
      }
    }
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = (a[y] >> (7 - x)) & 1;
      ASSERT_EQ(t.colour_at(2, 16 + x, 16 + y), set ? 0xE : 0x4) << x << ", " << y;
    }
  }
  // Nothing on the screen page.
  EXPECT_EQ(t.colour_at(0, 0, 0), 0);
  // The cursor moves two columns for a one-byte character too, although its cell is one column
  // wide: 2 after the wrapped character, 4 after A, 6 after B.
  EXPECT_EQ(t.r.word(sb::text_x), 6);
}

TEST(TextCharacters, OneByteCharactersIgnoreTheGlyphStyle) {
  const std::string code = set_word("active_page", 1) + "SET_COLOUR 0x10\n\"A\"";
  const TextRun plain = run_code(code);
  const TextRun styled = run_code(set_byte("glyph_style", 0xAB) + code);
  // The whole snapshot is compared, so a style that changed any pixel on any page would show.
  EXPECT_EQ(styled.r.planes, plain.r.planes);
  EXPECT_EQ(styled.requests, (std::vector<Request>{{'A', 8, 16}}));
  // An 8x16 cell: background 1 in plane 0 where the pattern is clear, nothing beside or below.
  EXPECT_NE(plain.plane_byte(1, 0, 0, 15), 0);
  EXPECT_EQ(plain.plane_byte(1, 0, 1, 0), 0);
  EXPECT_EQ(plain.plane_byte(1, 0, 0, 16), 0);
}

TEST(TextCharacters, TheLineBreakCodeDrawsNothing) {
  const TextRun t = run_code("\"\\n亜\\n\"");
  EXPECT_EQ(t.requests, (std::vector<Request>{{0x889F, 16, 16}}));
}

// --- TEXT_AT and PRINT_NUMBER ---------------------------------------------------------------

TEST(TextAt, RunsTheTextAtAnOffsetUpToItsEndByte) {
  const TextRun t = run(R"(
greeting: "Hi" "亜"
        .byte 2
        "X"
        .byte 0
.code
        TEXT_AT greeting
        "!"
        TEXT_AT greeting
        END
)");
  // X is missing because the byte 2 before it ends the text. The exclamation mark shows that the
  // script goes on after TEXT_AT, and the second call reads the text from its start again.
  EXPECT_EQ(t.requests, (std::vector<Request>{{'H', 8, 16},
                                              {'i', 8, 16},
                                              {0x889F, 16, 16},
                                              {'!', 8, 16},
                                              {'H', 8, 16},
                                              {'i', 8, 16},
                                              {0x889F, 16, 16}}));
  // Seven characters at two columns each.
  EXPECT_EQ(t.r.word(sb::text_x), 14);
}

TEST(TextAt, ReadsBankZeroWhateverBankSelectSays) {
  const TextRun t = run(R"(
reply: "ok"
        .byte 0
.code
        LET bank_select = 1
        TEXT_AT reply
        END
)");
  EXPECT_EQ(t.requests, (std::vector<Request>{{'o', 8, 16}, {'k', 8, 16}}));
}

TEST(PrintNumber, EveryNumberFormat) {
  struct Case {
    int value;
    int format;
    std::vector<uint16_t> codes;  // one-byte codes below 100h
  };
  // The low digit of the format is the number of digits, 0 meaning as many as needed; a high digit
  // of 1 or 8 gives one-byte digits here, 0 full-width ones counted from 824Fh. Only the low byte
  // of a code is added to, so 65535 as one digit gives 4Fh + FFFFh, cut to 4Eh, and the code
  // 824Eh.
  const std::vector<Case> cases = {
      {0, 0x00, {0x824F}},
      {42, 0x00, {0x8253, 0x8251}},
      {42, 0x13, {'0', '4', '2'}},
      {9, 0x00, {0x8258}},
      {10000, 0x00, {0x8250, 0x824F, 0x824F, 0x824F, 0x824F}},
      {65535, 0x10, {'6', '5', '5', '3', '5'}},
      {42, 0x05, {0x824F, 0x824F, 0x824F, 0x8253, 0x8251}},
      // Five digits at most, however many are asked for.
      {42, 0x1F, {'0', '0', '0', '4', '2'}},
      // Too few digits: the first one takes the whole quotient, past the digit nine.
      {42, 0x11, {0x30 + 42}},
      {123, 0x02, {0x824F + 12, 0x8252}},
      {65535, 0x01, {0x8200 | ((0x4F + 65535) & 0xFF)}},
      // A one-byte digit that would be 06h, the end of the run, shows as '?'.
      {0xD6, 0x11, {'?'}},
      {0xD6 * 100 + 7, 0x83, {'?', '0', '7'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in format " + std::to_string(c.format));
    const TextRun t = run_code(set_byte("number_format", c.format) + "PRINT_NUMBER " +
                               std::to_string(c.value) + "\n\"!\"");
    std::vector<Request> expected;
    for (const uint16_t code : c.codes) {
      expected.push_back({code, code < 0x100 ? 8 : 16, 16});
    }
    // The character after the number must still be drawn, so a digit code cannot have ended the
    // text early: D6h + 30h is 106h, cut to 06h, and is shown as '?' instead.
    expected.push_back({'!', 8, 16});
    EXPECT_EQ(t.requests, expected);
  }
}

TEST(PrintNumber, FullWidthDigitsTakeTheGlyphStyleAndTheCharacterWait) {
  const TextRun t = run_code(set_byte("glyph_style", 0x22) + set_word("text_delay", 4) +
                             set_word("active_page", 1) + "SET_COLOUR 0xF0\nPRINT_NUMBER 7");
  // 32 pixels wide and high: background 15 around the strokes reaches column 3 and row 31.
  EXPECT_EQ(t.requests, (std::vector<Request>{{0x8256, 16, 16}}));
  EXPECT_EQ(t.ticks, 2);
  bool background_at_edge = false;
  // The text colour is 0, like an empty page, so only background pixels can be seen. The strokes
  // may cover some of the edge, hence the search down the whole of column 31 for one.
  for (int y = 0; y < 32; ++y) background_at_edge |= t.colour_at(1, 31, y) == 15;
  EXPECT_TRUE(background_at_edge);
  EXPECT_EQ(t.colour_at(1, 32, 0), 0);
  EXPECT_EQ(t.colour_at(1, 0, 32), 0);
}

// --- WAIT --------------------------------------------------------------------------------------

TEST(Wait, WaitsTicksOrForTheConfirmInput) {
  struct Case {
    const char* name;
    std::string code;
    std::string events;
    uint64_t ticks;
  };
  // Confirming takes a press and a release, so the tick count is that of the release. In the last
  // case WAIT 8 ends at tick 3 with the key already down, and the release at 7 ends the second
  // wait. Events at 40 or 50 lie beyond the expected end and would show a wait that went on too
  // long.
  const std::vector<Case> cases = {
      {"WAIT 0 returns at once", "WAIT 0", "", 0},
      {"WAIT 8 waits three ticks", "WAIT 8", "", 3},
      {"press and release", "WAIT", "5 key enter down\n9 key enter up", 9},
      {"space", "WAIT", "3 key space down\n4 key space up", 4},
      {"the left button", "WAIT", "2 click left", 4},
      {"Ctrl held skips the wait", "WAIT", "0 key ctrl down\n50 key enter down", 0},
      {"Ctrl pressed during the wait ends it", "WAIT", "6 key ctrl down", 6},
      {"Ctrl while confirm is held ends it", "WAIT",
       "2 key enter down\n5 key ctrl down\n40 key enter up", 5},
      // Entered while confirm is held: the release ends the wait, no new press is needed.
      {"entered while confirm is held", "WAIT 8\nWAIT", "0 key enter down\n7 key enter up", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextRun t = run_code(c.code, c.events);
    EXPECT_EQ(t.ticks, c.ticks);
  }
}

// --- The window, the colour and the boxes ------------------------------------------------------

// A window of columns 10 to 29 and rows 100 to 150 on page 1.
std::string small_window() {
  // The cursor starts at column 20, row 120, away from the corner, so that a clear which forgot to
  // move it is noticed. Columns are eight pixels wide: 10 to 29 are pixels 80 to 239.
  return set_word("active_page", 1) + set_word("text_left", 10) + set_word("text_top", 100) +
         set_word("text_right", 29) + set_word("text_bottom", 150) + set_word("text_x", 20) +
         set_word("text_y", 120);
}

TEST(ClearWindow, FillsTheWindowAndPutsTheCursorAtItsTopLeft) {
  struct Case {
    const char* name;
    std::string code;
    int fill;
  };
  const std::vector<Case> cases = {
      {"in the background colour", "SET_COLOUR 0x1A3\nCLEAR_WINDOW", 0xA},
      // With an argument: that background for the clear, the colour as it was afterwards.
      {"with argument 1", "SET_COLOUR 0x1A3\nCLEAR_WINDOW 1", 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextRun t = run_code("FILL_BOX 0, 0, 79, 399\n" + small_window() + c.code);
    // The full word is compared, including the 1 above the two colour digits, so a temporary
    // background must be undone without losing the upper byte.
    EXPECT_EQ(t.r.word(sb::text_colour), 0x1A3);
    EXPECT_EQ(t.r.word(sb::text_x), 10);
    EXPECT_EQ(t.r.word(sb::text_y), 100);
    // Two opposite corners inside and one pixel beyond each of the four sides, since the limits
    // are inclusive.
    for (const auto& [x, y, inside] :
         {std::tuple{80, 100, true}, std::tuple{239, 150, true}, std::tuple{79, 100, false},
          std::tuple{240, 120, false}, std::tuple{80, 99, false}, std::tuple{80, 151, false}}) {
      EXPECT_EQ(t.colour_at(1, x, y), inside ? c.fill : 0) << x << ", " << y;
    }
  }
}

TEST(SetColour, SetsTheWholeWord) {
  EXPECT_EQ(run_code("SET_COLOUR 0xBEEF").r.word(sb::text_colour), 0xBEEF);
}

TEST(Boxes, FillAndInvertUseTheBackgroundColourOverInclusiveCorners) {
  const TextRun t = run_code(set_word("active_page", 3) +
                             "SET_COLOUR 0x5F\n"
                             "FILL_BOX 2, 10, 5, 19\n"
                             "SET_COLOUR 0xF0\n"
                             "INVERT_BOX 4, 15, 8, 30\n"
                             "INVERT_BOX 6, 0, 5, 30\n");  // x2 < x1: nothing
  for (int y = 5; y < 35; ++y) {
    for (int column = 0; column < 11; ++column) {
      const bool filled = column >= 2 && column <= 5 && y >= 10 && y <= 19;
      const bool inverted = column >= 4 && column <= 8 && y >= 15 && y <= 30;
      int want = filled ? 5 : 0;
      // Inverting with background 15 flips all four planes, which for a colour from 0 to 15 is 15
      // minus it. Where the boxes overlap, columns 4 and 5 of rows 15 to 19, colour 5 becomes 10;
      // the rest of the second box becomes 15.
      if (inverted) want = 15 - want;
      ASSERT_EQ(t.colour_at(3, column * 8, y), want) << column << ", " << y;
      // The first and last pixel of each column are both checked, so a box edge that cut through a
      // byte would be seen.
      ASSERT_EQ(t.colour_at(3, column * 8 + 7, y), want) << column << ", " << y;
    }
  }
}

}  // namespace
}  // namespace velmo::test
