// The text cursor: how it advances, breaks lines and returns to the top of the window, and
// the wait after each character.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/layout.h"
#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace sb = engine::layout::sb;
using engine::ExitStatus;

// Script lines. BYTE_STORE through @ (bank 0 is selected) sets one byte of the system words.
std::string set_byte(const std::string& name, int value) {
  return "BYTE_STORE @[" + name + " - system_words] = " + std::to_string(value) + "\n";
}
std::string set_word(const std::string& name, int value) {
  return "LET " + name + " = " + std::to_string(value) + "\n";
}

std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// n full-width digit zeros, each a two-byte character of its own (62 4F).
std::string wide(int n) {
  return "\"" + repeat("０", n) + "\"\n";
}
// n one-byte characters in one run.
std::string narrow(int n) {
  return "\"" + repeat("A", n) + "\"\n";
}
// n line breaks (8193h).
std::string breaks(int n) {
  return "\"" + repeat("\\n", n) + "\"\n";
}

Bytes script(const std::string& code) {
  return assemble_script(".code\n" + code + "END\n");
}

struct Cursor {
  uint16_t x, y;
  bool operator==(const Cursor&) const = default;
};

void PrintTo(const Cursor& c, std::ostream* os) {
  *os << "(" << c.x << ", " << c.y << ")";
}

Cursor cursor_after(const std::string& code) {
  EngineHarness h;
  const ScriptRun r = h.run(script(code));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return {r.word(sb::text_x), r.word(sb::text_y)};
}

TEST(TextFlow, WithTheInitialWindowFortyCharactersFillALineAndTwentyFiveLinesTheWindow) {
  struct Case {
    int chars;
    Cursor after;
  };
  for (const Case& c : {Case{1, {2, 0}}, Case{39, {78, 0}}, Case{40, {0, 16}}, Case{41, {2, 16}},
                        Case{999, {78, 384}}, Case{1000, {0, 0}}, Case{1001, {2, 0}}}) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(cursor_after(wide(c.chars)), c.after);
  }
}

TEST(TextFlow, OneByteCharactersAdvanceByCharAdvanceToo) {
  const std::string advance_1 = set_byte("char_advance", 1);
  EXPECT_EQ(cursor_after(narrow(40)), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(advance_1 + narrow(79)), (Cursor{79, 0}));
  EXPECT_EQ(cursor_after(advance_1 + narrow(80)), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(advance_1 + wide(80)), (Cursor{0, 16}));
}

TEST(TextFlow, LineBreaksReturnToTheTopAfterTheLastLine) {
  EXPECT_EQ(cursor_after(wide(3) + breaks(1)), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(breaks(24)), (Cursor{0, 384}));
  EXPECT_EQ(cursor_after(breaks(25)), (Cursor{0, 0}));
}

// A window of columns 10 to 29 and rows 100 to 150: ten characters a line, three lines.
TEST(TextFlow, ASmallWindow) {
  const std::string window = set_word("text_left", 10) + set_word("text_top", 100) +
                             set_word("text_right", 29) + set_word("text_bottom", 150) +
                             set_word("text_x", 10) + set_word("text_y", 100);
  struct Case {
    int chars;
    Cursor after;
  };
  for (const Case& c : {Case{9, {28, 100}}, Case{10, {10, 116}}, Case{20, {10, 132}},
                        Case{29, {28, 132}}, Case{30, {10, 100}}, Case{31, {12, 100}}}) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(cursor_after(window + wide(c.chars)), c.after);
  }
  // With a line height of 20 the window holds two lines: a third at 140 would end below 150.
  const std::string height_20 = set_byte("line_height", 20);
  EXPECT_EQ(cursor_after(window + height_20 + breaks(1)), (Cursor{10, 120}));
  EXPECT_EQ(cursor_after(window + height_20 + breaks(2)), (Cursor{10, 100}));
}

// Nothing is tested before a character is drawn; both checks look at the next character.
TEST(TextFlow, ACursorOutsideTheWindowMovesOnlyAfterTheNextCharacter) {
  // Beyond the right edge: the line breaks after the character, once.
  EXPECT_EQ(cursor_after(set_word("text_x", 100) + wide(1)), (Cursor{0, 16}));
  // Below the bottom: the character stays there, the next line break goes to the top.
  EXPECT_EQ(cursor_after(set_word("text_y", 500) + wide(1)), (Cursor{2, 500}));
  EXPECT_EQ(cursor_after(set_word("text_y", 500) + breaks(1)), (Cursor{0, 0}));
  // A line break does not look at the column.
  EXPECT_EQ(cursor_after(set_word("text_left", 90) + breaks(1)), (Cursor{90, 16}));
}

// The checks subtract 2 in unsigned 16-bit arithmetic.
TEST(TextFlow, TheChecksAreUnsigned) {
  struct Case {
    const char* name;
    std::string setup;
    std::string text;
    Cursor after;
  };
  const std::string advance_0 = set_byte("char_advance", 0);
  const std::string height_0 = set_byte("line_height", 0);
  const std::vector<Case> cases = {
      {"advance 0 in column 0 breaks after every character", advance_0, wide(3), {0, 48}},
      {"advance 0 in column 1 as well", (advance_0 + set_word("text_x", 1)), wide(1), {0, 16}},
      {"advance 0 in column 2 never breaks", (advance_0 + set_word("text_x", 2)), wide(3), {2, 0}},
      {"line height 0 on row 1 returns to the top",
       (height_0 + set_word("text_y", 1)),
       breaks(1),
       {0, 0}},
      {"line height 0 on row 2 stays", (height_0 + set_word("text_y", 2)), breaks(1), {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor_after(c.setup + c.text), c.after);
  }
}

// --- The character wait ---------------------------------------------------------------------

// wait_ticks (n) takes n / 4 + 1 ticks; a line break takes none.
TEST(TextDelay, EachCharacterWaitsTextDelay) {
  struct Case {
    uint16_t delay;
    std::string text;
    uint64_t ticks;
  };
  const std::vector<Case> cases = {
      {0, (narrow(3) + wide(2)), 0},
      {1, narrow(3), 3},
      {3, (narrow(2) + wide(2)), 4},
      {4, narrow(2), 4},
      {8, (narrow(1) + wide(1)), 6},
      {100, breaks(3), 0},
      {100, (breaks(1) + wide(1) + breaks(1)), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    EngineHarness h;
    const ScriptRun r = h.run(script(set_word("text_delay", c.delay) + c.text));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(h.session().host().clock(), c.ticks);
  }
}

// With a tick limit, the run stops inside the wait of the character that reaches it: the
// characters before it have moved the cursor.
TEST(TextDelay, ATickLimitStopsInTheWaitOfACharacter) {
  EngineHarness h;
  h.options.max_ticks = 10;  // three ticks a character: the fourth reaches the limit
  const ScriptRun r = h.run(script(set_word("text_delay", 8) + narrow(5) + wide(1)));
  EXPECT_EQ(r.status, ExitStatus::limit);
  EXPECT_EQ(h.session().host().clock(), 10);
  EXPECT_EQ(r.word(sb::text_x), 6);
  EXPECT_EQ(r.word(sb::text_y), 0);
}

}  // namespace
}  // namespace velmo::test
