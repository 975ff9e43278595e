// The interpreter loop: what each byte at a statement position does, how text is decoded into
// characters, nested blocks, the deferred reload and the ends a broken script comes to.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/layout.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace sb = engine::layout::sb;
using engine::ExitStatus;

// LET var = expr.
Bytes let(uint8_t var, const Bytes& expr) {
  return cat({{0x0C, var}, expr, {0x03}});
}

// BYTE_STORE through @ (bank 0 while bank_select is 0): one byte of the system words.
Bytes set_system_byte(uint16_t offset, uint8_t value) {
  return cat({{0x0E, 0x40},
              num(static_cast<uint16_t>(offset - sb::system_words)),
              {0x03},
              num(value),
              {0x03}});
}

// The script of `code`, after .code and before END.
Bytes script(const std::string& code) {
  return assemble_script(".code\n" + code + "\nEND\n");
}

std::string hex_offset(unsigned offset) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", offset);
  return text;
}

// --- The byte table of a statement position ---------------------------------------------------

TEST(StatementPosition, EndBytesEndTheScriptNormally) {
  for (const char* end : {"END", "STOP"}) {  // 00 and 02
    SCOPED_TRACE(end);
    EngineHarness h;
    const ScriptRun r = h.run(script(std::string(end) + R"(  ; ends the outermost block
      LET A = 1                                            ; never reached
    )"));
    EXPECT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.var('A'), 0);
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics;
  }
}

TEST(StatementPosition, BytesThatAreNoStatementEndAsAScriptFault) {
  const uint16_t bad_at = code_start() + 4;
  for (uint8_t b : {0x03, 0x05, 0x07, 0x08, 0x09, 0x20, 0x2F, 0x30, 0x3F, 0x40, 0x5A, 0x5B, 0x5F}) {
    SCOPED_TRACE(hex_offset(b));
    EngineHarness h;
    h.options.pc.initial_video_mode = 0x03;
    const ScriptRun r = h.run(make_script({
        0x0C,
        'A',
        0x31,
        0x03,  // LET A = 1: what runs before the fault stays done
        b,     // not valid here
        0x0C,
        'B',
        0x31,
        0x03,  // LET B = 1, never reached
        0x00,
    }));
    EXPECT_EQ(r.status, ExitStatus::script_fault);
    EXPECT_EQ(r.var('A'), 1);
    EXPECT_EQ(r.var('B'), 0);
    EXPECT_NE(r.diagnostics.find("start.scr"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find(hex_offset(bad_at)), std::string::npos) << r.diagnostics;
    // The orderly shutdown ran: text mode is back and the program ended through DOS.
    EXPECT_EQ(h.session().pc().video_bios.current_mode(), 0x03);
    EXPECT_TRUE(h.session().pc().dos.exit_code().has_value());
  }
}

TEST(StatementPosition, ExtendedBytesOutsideTheTableAreAScriptFault) {
  for (uint8_t s : {0x00, 0x0F, 0x26, 0x80, 0xFF}) {
    SCOPED_TRACE(hex_offset(s));
    EngineHarness h;
    const ScriptRun r = h.run(make_script({
        0x04,
        s,  // 04 s: the extended table has no entry for s
        0x00,
    }));
    EXPECT_EQ(r.status, ExitStatus::script_fault);
    EXPECT_NE(r.diagnostics.find("start.scr"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find(hex_offset(code_start())), std::string::npos) << r.diagnostics;
    char two_digits[8];
    std::snprintf(two_digits, sizeof two_digits, "%02X", s);
    EXPECT_NE(r.diagnostics.find(two_digits), std::string::npos) << r.diagnostics;
  }
}

// 0x1B to 0x1F reach the first five extended entries: a script behaves the same whichever form
// it uses, and the forms take the same number of bytes after their code.
TEST(StatementPosition, OneByteFormsBehaveAsTheirTwoByteForms) {
  for (const std::string form : {"", "<long>"}) {  // 1B, 1C, 1D or 04 10, 04 11, 04 12
    SCOPED_TRACE(form);
    EngineHarness h;
    const ScriptRun r = h.run(script("WHILE" + form + R"( A < 4 {
        LET A = A + 1
        IF A == 2 {
          CONTINUE)" + form + R"(
        }
        LET B = B + 1
        IF A == 3 {
          BREAK)" + form + R"(
        }
      }
      LET C = 1
    )"));
    EXPECT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.var('A'), 3);
    EXPECT_EQ(r.var('B'), 2);
    EXPECT_EQ(r.var('C'), 1);
  }

  // 0x1E and 0x1F are the menu statements: each ends as its two-byte form does.
  for (const std::string statement : {"MENU_LOOP", "MENU_ITEMS"}) {
    EngineHarness h1;
    const ScriptRun r1 = h1.run(script(statement));
    EngineHarness h2;
    const ScriptRun r2 = h2.run(script(statement + "<long>"));
    EXPECT_EQ(r1.status, r2.status);
    EXPECT_EQ(r1.diagnostics, r2.diagnostics);
  }
}

// --- Text decoding --------------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  bool raw_two_byte;  // mode_flags bit 0x08
  Bytes text;
  std::vector<uint16_t> dictionary;
  uint16_t x, y;  // the cursor afterwards: two columns per character stepped
};

TEST(TextDecoding, CharactersStepTheCursorAsDecoded) {
  std::vector<uint16_t> with_break(8, 0x8250);
  with_break[5] = 0x8193;
  const std::vector<DecodeCase> cases = {
      {"one-byte run", false, {0x06, 0x48, 0x49, 0x06}, {}, 4, 0},
      {"empty run", false, {0x06, 0x06}, {}, 0, 0},
      {"run holding statement bytes", false, {0x06, 0x00, 0x02, 0x0C, 0x06}, {}, 6, 0},
      {"0x60 form takes its trail byte", false, {0x62, 0x4F}, {}, 2, 0},
      {"0x7F form takes its trail byte", false, {0x7F, 0x40}, {}, 2, 0},
      {"8193h breaks the line", false, {0x61, 0x93}, {}, 0, 16},
      {"worked example", false, {0x06, 0x48, 0x49, 0x06, 0x61, 0x93, 0x80}, {0x824F}, 2, 16},
      {"dictionary bytes are one byte each", false, {0x80, 0x81, 0xFF}, {}, 6, 0},
      {"dictionary byte of entry 8193h breaks the line",
       false,
       {0x84, 0x85, 0x86},
       with_break,
       2,
       16},
      {"0x88 0x9F is two dictionary bytes", false, {0x88, 0x9F}, {}, 4, 0},
      {"raw: 0x88 0x9F is one character", true, {0x88, 0x9F}, {}, 2, 0},
      {"raw: 0x81 0x93 breaks the line", true, {0x88, 0x9F, 0x81, 0x93, 0x89, 0x40}, {}, 2, 16},
      {"raw: the dictionary is not read", true, {0x85, 0x40}, with_break, 2, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness h;
    const Bytes mode = c.raw_two_byte ? set_system_byte(sb::mode_flags, 0x08) : Bytes{};
    const ScriptRun r = h.run(make_script(cat({mode, c.text, {0x00}}), c.dictionary));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.word(sb::text_x), c.x);
    EXPECT_EQ(r.word(sb::text_y), c.y);
  }
}

// A run is one turn of the loop however many characters it holds; every two-byte character is a
// turn of its own (the turn limit counts them).
TEST(TextDecoding, ARunIsOneTurnATwoByteCharacterOneEach) {
  struct Case {
    const char* text;
    uint64_t max_turns;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {R"("ABCDE")", 2, ExitStatus::ok},  // 06 41 42 43 44 45 06 and the end byte
      {R"("ABCDE")", 1, ExitStatus::limit},
      {R"("０１２")", 4, ExitStatus::ok},  // 62 4F 62 50 62 51 and the end byte
      {R"("０１２")", 3, ExitStatus::limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_turns);
    EngineHarness h;
    h.options.max_turns = c.max_turns;
    const ScriptRun r = h.run(script(c.text));
    EXPECT_EQ(r.status, c.status);
  }
}

// The bound a harness may set on drawing counts each character of every run of the script, and
// ends the run as a limit the moment one character more would be drawn.
TEST(TextDecoding, TheWorkLimitCountsTheCharactersOfEveryRun) {
  struct Case {
    uint64_t limit;
    ExitStatus status;
    uint16_t text_x;  // two columns a character
  };
  const std::vector<Case> cases = {
      {5, ExitStatus::ok, 10},
      {4, ExitStatus::limit, 8},
      {2, ExitStatus::limit, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EngineHarness h;
    h.options.max_work = c.limit * engine::draw_cost::run_character;
    const ScriptRun r = h.run(script(R"("ABC"
LET A = 1
"DE")"));
    EXPECT_EQ(r.status, c.status) << r.diagnostics;
    EXPECT_EQ(r.word(engine::layout::sb::text_x), c.text_x);
  }
}

// Rectangles and transitions count what they would draw before they draw it: a limit below that
// ends the run there, one at it lets the statement run.
TEST(TextDecoding, TheWorkLimitCountsRectanglesBeforeAndTransitionsAsTheyDraw) {
  using engine::draw_cost::rectangle_byte;
  const char* copy = "COPY_RECT 0, 0, 9, 19, 1, 0, 0, 2\nLET A = 1";  // 10 x 20 bytes
  const uint64_t copy_cost = 200 * rectangle_byte;
  // A 32 x 16-pixel reveal: its 512 pixels before it starts, then every block its steps visit.
  const char* reveal = "TRANSITION 0, 0, 32, 16, 1, 0, 0, 0, 0, 0\nLET A = 1";
  EngineHarness unlimited;
  ASSERT_EQ(unlimited.run(script(reveal)).status, ExitStatus::ok);
  const uint64_t reveal_cost = unlimited.session().engine().work;
  EXPECT_GT(reveal_cost, 512 + 32 * engine::draw_cost::transition_pixel);
  struct Case {
    const char* code;
    uint64_t limit;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {copy, copy_cost - 1, ExitStatus::limit}, {copy, copy_cost, ExitStatus::ok},
      {reveal, 511, ExitStatus::limit},         {reveal, reveal_cost - 1, ExitStatus::limit},
      {reveal, reveal_cost, ExitStatus::ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " with " + std::to_string(c.limit));
    EngineHarness h;
    h.options.max_work = c.limit;
    const ScriptRun r = h.run(script(c.code));
    EXPECT_EQ(r.status, c.status) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.status == ExitStatus::ok ? 1 : 0);
  }
}

// --- Blocks ---------------------------------------------------------------------------------

TEST(Blocks, NestedBlocksRunAndTheirCodesAreDropped) {
  struct Case {
    const char* name;
    const char* code;
    uint16_t a, b, c, d;
  };
  const std::vector<Case> cases = {
      {"block runs to its end", R"(
        {
          LET A = 1
          LET B = 1
        }
        LET C = 1
      )",
       1, 1, 1, 0},
      {"BREAK ends only the block", R"(
        {
          LET A = 1
          BREAK
          LET B = 1
        }
        LET C = 1
      )",
       1, 0, 1, 0},
      {"04 12 as well", R"(
        {
          LET A = 1
          BREAK<long>
          LET B = 1
        }
        LET C = 1
      )",
       1, 0, 1, 0},
      {"CONTINUE ends only the block", R"(
        {
          LET A = 1
          CONTINUE<long>
          LET B = 1
        }
        LET C = 1
      )",
       1, 0, 1, 0},
      {"0x02 ends the block", R"(
        {
          LET A = 1
          STOP
          LET B = 1
        }
        LET C = 1
      )",
       1, 0, 1, 0},
      {"BREAK in an inner block ends that one", R"(
        {
          {
            LET A = 1
            BREAK
            LET B = 1
          }
          LET C = 1
        }
        LET D = 1
      )",
       1, 0, 1, 1},
      {"the rest of an ended block is skipped whole", R"(
        {
          LET A = 1
          BREAK
          {
            {
              LET B = 1
            }
          }
          LET C = 1
        }
        LET D = 1
      )",
       1, 0, 0, 1},
      {"BREAK at the top level ends the script", R"(
        BREAK
        LET A = 1
      )",
       0, 0, 0, 0},
      {"CONTINUE at the top level ends the script", R"(
        CONTINUE
        LET A = 1
      )",
       0, 0, 0, 0},
      {"0x02 at the top level ends the script", R"(
        LET A = 1
        STOP
        LET B = 1
      )",
       1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness h;
    const ScriptRun r = h.run(script(c.code));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.a);
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.var('C'), c.c);
    EXPECT_EQ(r.var('D'), c.d);
  }
}

TEST(Blocks, NestingDeeperThanTheLimitIsAScriptFault) {
  // The outermost run is one level; each block adds one.
  for (const auto& [blocks, status] :
       {std::pair{999, ExitStatus::ok}, std::pair{1000, ExitStatus::script_fault}}) {
    SCOPED_TRACE(blocks);
    Bytes code(static_cast<size_t>(blocks), 0x01);
    code.insert(code.end(), static_cast<size_t>(blocks), 0x00);
    code = cat({code, let('A', {0x31}), {0x00}});
    EngineHarness h;
    const ScriptRun r = h.run(make_script(code));
    EXPECT_EQ(r.status, status);
    if (status == ExitStatus::ok) {
      EXPECT_EQ(r.var('A'), 1);
    } else {
      EXPECT_NE(r.diagnostics.find("start.scr"), std::string::npos) << r.diagnostics;
      EXPECT_NE(r.diagnostics.find("offset"), std::string::npos) << r.diagnostics;
      EXPECT_TRUE(h.session().pc().dos.exit_code().has_value());
    }
  }
}

TEST(Blocks, EndlessRecursionIsAScriptFault) {
  EngineHarness h;
  const ScriptRun r = h.run(script(R"(
    DEFPROC 0, {
      CALLPROC 0
    }
    CALLPROC 0
  )"));
  EXPECT_EQ(r.status, ExitStatus::script_fault);
  EXPECT_NE(r.diagnostics.find("start.scr"), std::string::npos) << r.diagnostics;
}

// --- Deferred reload ------------------------------------------------------------------------

// one.scr names two.scr in script_name and sets reload_countdown; both files hold the same
// bytes up to the two statements that record which file they were read from.
TEST(DeferredReload, TheNamedFileReplacesTheScriptAtTheSameOffset) {
  struct Case {
    uint16_t countdown;
    uint16_t a, b;  // 1: the statement ran from one.scr, 2: from two.scr
    bool reloaded;
  };
  const std::vector<Case> cases = {
      {0, 1, 1, false},  // never reloads
      {1, 2, 2, true},   // the very next turn
      {2, 1, 2, true},   // one turn later
      {3, 1, 1, true},   // at the end byte, which is an end byte in two.scr too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown);
    std::string name_bytes;
    for (char ch : std::string("two.scr")) name_bytes += std::to_string(int{ch}) + ", ";
    const std::string prefix = ".code\nLET N = script_name\nBYTE_STORE N[0] = " + name_bytes +
                               "0\nLET reload_countdown = " + std::to_string(c.countdown) + "\n";
    const Bytes one = assemble_script(prefix + "LET A = 1\nLET B = 1\nEND\n");
    // Longer, so that loaded_size tells which file was read last.
    const Bytes two = assemble_script(prefix + "LET A = 2\nLET B = 2\nEND\n.byte 0, 0\n");
    EngineHarness h;
    h.add_file("two.scr", two);
    const ScriptRun r = h.run(one);
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.a);
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.word(sb::reload_countdown), 0);
    EXPECT_EQ(r.word(sb::loaded_size), c.reloaded ? two.size() : one.size());
  }
}

}  // namespace
}  // namespace velmo::test
