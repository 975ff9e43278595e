// The text cursor: how it advances, breaks lines and returns to the top of the window, and
// the wait after each character.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "engine/layout.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace sb = engine::layout::sb;
using engine::ExitStatus;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A constant in its shortest form; bit 1 of every operand byte set.
Bytes num(uint16_t v) {
  auto six = [](unsigned g) { return static_cast<uint8_t>(((g & 63) << 2) | 2); };
  if (v < 16) return {static_cast<uint8_t>(0x30 + v)};
  if (v < 64) return {0x07, six(v)};
  if (v < 4096) return {0x08, six(v >> 6), six(v)};
  return {0x09, six(v >> 12), six(v >> 6), six(v)};
}

// WORD_STORE through @: one system word.
Bytes set_word(uint16_t offset, uint16_t value) {
  return cat({{0x0D, 0x40},
              num(static_cast<uint16_t>((offset - sb::system_words) / 2)),
              {0x03},
              num(value),
              {0x03}});
}

// BYTE_STORE through @ (bank 0 is selected): one byte of the system words.
Bytes set_byte(uint16_t offset, uint8_t value) {
  return cat({{0x0E, 0x40},
              num(static_cast<uint16_t>(offset - sb::system_words)),
              {0x03},
              num(value),
              {0x03}});
}

Bytes repeat(const Bytes& unit, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// n full-width digit zeros, each a two-byte character of its own.
Bytes wide(int n) {
  return repeat({0x62, 0x4F}, n);
}
// n one-byte characters in one run.
Bytes narrow(int n) {
  return cat({{0x06}, repeat({0x41}, n), {0x06}});
}
// n line breaks (8193h).
Bytes breaks(int n) {
  return repeat({0x61, 0x93}, n);
}

struct Cursor {
  uint16_t x, y;
  bool operator==(const Cursor&) const = default;
};

void PrintTo(const Cursor& c, std::ostream* os) {
  *os << "(" << c.x << ", " << c.y << ")";
}

Cursor cursor_after(const Bytes& code) {
  EngineHarness h;
  const ScriptRun r = h.run(make_script(cat({code, {0x00}})));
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
  const Bytes advance_1 = set_byte(sb::char_advance, 1);
  EXPECT_EQ(cursor_after(narrow(40)), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(cat({advance_1, narrow(79)})), (Cursor{79, 0}));
  EXPECT_EQ(cursor_after(cat({advance_1, narrow(80)})), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(cat({advance_1, wide(80)})), (Cursor{0, 16}));
}

TEST(TextFlow, LineBreaksReturnToTheTopAfterTheLastLine) {
  EXPECT_EQ(cursor_after(cat({wide(3), breaks(1)})), (Cursor{0, 16}));
  EXPECT_EQ(cursor_after(breaks(24)), (Cursor{0, 384}));
  EXPECT_EQ(cursor_after(breaks(25)), (Cursor{0, 0}));
}

// A window of columns 10 to 29 and rows 100 to 150: ten characters a line, three lines.
TEST(TextFlow, ASmallWindow) {
  const Bytes window = cat({
      set_word(sb::text_left, 10),
      set_word(sb::text_top, 100),
      set_word(sb::text_right, 29),
      set_word(sb::text_bottom, 150),
      set_word(sb::text_x, 10),
      set_word(sb::text_y, 100),
  });
  struct Case {
    int chars;
    Cursor after;
  };
  for (const Case& c : {Case{9, {28, 100}}, Case{10, {10, 116}}, Case{20, {10, 132}},
                        Case{29, {28, 132}}, Case{30, {10, 100}}, Case{31, {12, 100}}}) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(cursor_after(cat({window, wide(c.chars)})), c.after);
  }
  // With a line height of 20 the window holds two lines: a third at 140 would end below 150.
  const Bytes height_20 = set_byte(sb::line_height, 20);
  EXPECT_EQ(cursor_after(cat({window, height_20, breaks(1)})), (Cursor{10, 120}));
  EXPECT_EQ(cursor_after(cat({window, height_20, breaks(2)})), (Cursor{10, 100}));
}

// Nothing is tested before a character is drawn; both checks look at the next character.
TEST(TextFlow, ACursorOutsideTheWindowMovesOnlyAfterTheNextCharacter) {
  // Beyond the right edge: the line breaks after the character, once.
  EXPECT_EQ(cursor_after(cat({set_word(sb::text_x, 100), wide(1)})), (Cursor{0, 16}));
  // Below the bottom: the character stays there, the next line break goes to the top.
  EXPECT_EQ(cursor_after(cat({set_word(sb::text_y, 500), wide(1)})), (Cursor{2, 500}));
  EXPECT_EQ(cursor_after(cat({set_word(sb::text_y, 500), breaks(1)})), (Cursor{0, 0}));
  // A line break does not look at the column.
  EXPECT_EQ(cursor_after(cat({set_word(sb::text_left, 90), breaks(1)})), (Cursor{90, 16}));
}

// The checks subtract 2 in unsigned 16-bit arithmetic.
TEST(TextFlow, TheChecksAreUnsigned) {
  struct Case {
    const char* name;
    Bytes setup;
    Bytes text;
    Cursor after;
  };
  const Bytes advance_0 = set_byte(sb::char_advance, 0);
  const Bytes height_0 = set_byte(sb::line_height, 0);
  const std::vector<Case> cases = {
      {"advance 0 in column 0 breaks after every character", advance_0, wide(3), {0, 48}},
      {"advance 0 in column 1 as well",
       cat({advance_0, set_word(sb::text_x, 1)}),
       wide(1),
       {0, 16}},
      {"advance 0 in column 2 never breaks",
       cat({advance_0, set_word(sb::text_x, 2)}),
       wide(3),
       {2, 0}},
      {"line height 0 on row 1 returns to the top",
       cat({height_0, set_word(sb::text_y, 1)}),
       breaks(1),
       {0, 0}},
      {"line height 0 on row 2 stays", cat({height_0, set_word(sb::text_y, 2)}), breaks(1), {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor_after(cat({c.setup, c.text})), c.after);
  }
}

// --- The character wait ---------------------------------------------------------------------

// wait_ticks (n) takes n / 4 + 1 ticks; a line break takes none.
TEST(TextDelay, EachCharacterWaitsTextDelay) {
  struct Case {
    uint16_t delay;
    Bytes text;
    uint64_t ticks;
  };
  const std::vector<Case> cases = {
      {0, cat({narrow(3), wide(2)}), 0},
      {1, narrow(3), 3},
      {3, cat({narrow(2), wide(2)}), 4},
      {4, narrow(2), 4},
      {8, cat({narrow(1), wide(1)}), 6},
      {100, breaks(3), 0},
      {100, cat({breaks(1), wide(1), breaks(1)}), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    EngineHarness h;
    const ScriptRun r =
        h.run(make_script(cat({set_word(sb::text_delay, c.delay), c.text, {0x00}})));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(h.session().host().clock(), c.ticks);
  }
}

// With a tick limit, the run stops inside the wait of the character that reaches it: the
// characters before it have moved the cursor.
TEST(TextDelay, ATickLimitStopsInTheWaitOfACharacter) {
  EngineHarness h;
  h.options.max_ticks = 10;  // three ticks a character: the fourth reaches the limit
  const ScriptRun r =
      h.run(make_script(cat({set_word(sb::text_delay, 8), narrow(5), wide(1), {0x00}})));
  EXPECT_EQ(r.status, ExitStatus::limit);
  EXPECT_EQ(h.session().host().clock(), 10);
  EXPECT_EQ(r.word(sb::text_x), 6);
  EXPECT_EQ(r.word(sb::text_y), 0);
}

}  // namespace
}  // namespace velmo::test
