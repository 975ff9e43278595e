// Expressions, variables, flags, the random numbers, the data-space banks and the assignment
// statements, with the answers this engine gives to expressions a script should not write.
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

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
using engine::ExitStatus;

// LET var = expr.
Bytes let(uint8_t var, const Bytes& expr) {
  return cat({{0x0C, var}, expr, {0x03}});
}

ScriptRun run_code(const Bytes& code) {
  EngineHarness h;
  return h.run(make_script(cat({code, {0x00}})));
}

ScriptRun run_source(const std::string& code) {
  EngineHarness h;
  return h.run(assemble_script(".code\n" + code + "\nEND\n"));
}

// The value of one expression (without its terminator), run after `setup`.
uint16_t value_of(const Bytes& expr, const Bytes& setup = {}) {
  const ScriptRun r = run_code(cat({setup, let('Z', expr)}));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r.var('Z');
}

// The same for an expression in source form.
uint16_t evaluate(const std::string& expr, const std::string& setup = "") {
  const ScriptRun r = run_source(setup + "\nLET Z = " + expr);
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r.var('Z');
}

std::string hex_offset(unsigned offset) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", offset);
  return text;
}

// --- Constants and operators ----------------------------------------------------------------

TEST(Constants, EveryFormGivesItsValue) {
  struct Case {
    Bytes bytes;
    uint16_t value;
  };
  const std::vector<Case> cases = {
      {{0x30}, 0},
      {{0x3F}, 15},
      {{0x07, 0x4B}, 18},  // bits 1 and 0 ignored
      {{0x07, 0xFC}, 63},
      {{0x07, 0x03}, 0},
      {{0x08, 0x04, 0x03}, 64},
      {{0x08, 0xFF, 0xFF}, 4095},
      {{0x09, 0x38, 0x24, 0x58}, 0xE256},
      {{0x09, 0xFC, 0x02, 0x02}, 0xF000},  // the top bits of the first group are lost
      {{0x09, 0x40, 0x02, 0x06}, 1},       // 16 x 4,096 wraps to 0
      {{0x09, 0xFF, 0xFF, 0xFF}, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(value_of(c.bytes), c.value);
  }
}

TEST(Operators, EveryOperatorComputesAOpB) {
  struct Case {
    const char* name;
    const char* expr;
    uint16_t result;
  };
  const std::vector<Case> cases = {
      {"add", "2 + 3", 5},
      {"add wraps", "65535 + 2", 1},
      {"subtract", "5 - 3", 2},
      {"subtract stops at 0", "3 - 5", 0},
      {"subtract to 0", "7 - 7", 0},
      {"multiply", "6 * 7", 42},
      {"multiply wraps", "300 * 300", 24464},
      {"divide rounds down", "7 / 2", 3},
      {"divide large", "0xFFFF / 0x100", 0xFF},
      {"divide by 0", "9 / 0", 0xFFFF},
      {"modulo", "7 % 3", 1},
      {"modulo by 0 gives the dividend", "9 % 0", 9},
      {"or", "0x0F0 | 0x00F", 0x0FF},
      {"and", "0xFF0 & 0x0FF", 0x0F0},
      {"equal", "5 == 5", 1},
      {"equal, differing", "5 == 6", 0},
      {"not equal", "5 != 6", 1},
      {"not equal, same", "5 != 5", 0},
      {"greater", "6 > 5", 1},
      {"greater, same", "5 > 5", 0},
      {"greater is unsigned", "0xFFFF > 1", 1},
      {"less", "5 < 6", 1},
      {"less, same", "5 < 5", 0},
      {"less is unsigned", "0xFFFF < 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evaluate(c.expr), c.result);
  }
}

// An operand or two and an operator, then the terminator, are the forms most expressions
// take; the same computation with "+ 0" after it is not one of them. Both must agree, for
// every operator and for variables and one-byte constants alike, and the statement after must
// start where the expression ended.
TEST(Operators, ShortFormsAgreeWithLongerOnes) {
  const std::vector<std::pair<uint16_t, uint16_t>> pairs = {
      {7, 3}, {3, 7}, {0, 0}, {5, 5}, {0xFFFF, 1}, {0x1234, 0}, {0x0102, 2}};
  const Bytes plus_zero = {0x30, 0x20};
  for (const auto& [a, b] : pairs) {
    const Bytes setup = cat({let('A', num(a)), let('B', num(b))});
    for (uint8_t op = 0x20; op <= 0x2C; ++op) {
      SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " op " + std::to_string(op));
      const Bytes operands[] = {{0x41, 0x42}, {0x41, 0x33}, {0x3C, 0x42}};
      for (const Bytes& ab : operands) {
        const ScriptRun r = run_code(cat({setup, let('Z', cat({ab, {op}})),
                                          let('Y', cat({ab, {op}, plus_zero})), let('X', {0x31})}));
        ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
        EXPECT_EQ(r.var('Z'), r.var('Y'));
        EXPECT_EQ(r.var('X'), 1);
        EXPECT_EQ(r.diagnostics, "");
      }
    }
    const ScriptRun r =
        run_code(cat({setup, let('Z', {0x41}), let('Y', {0x3A}), let('X', {0x31})}));
    EXPECT_EQ(r.var('Z'), a);
    EXPECT_EQ(r.var('Y'), 10);
    EXPECT_EQ(r.var('X'), 1);
  }
}

// The short forms find each operand through a table of places: every variable and one-byte
// constant, alone and as the second operand, gives what the general loop reads for it.
TEST(Operators, EveryOperandByteOfTheShortFormsIsTheOneTheGeneralLoopReads) {
  Bytes setup;
  for (char v = 'A'; v <= 'Z'; ++v) setup = cat({setup, let(v, num(1000 + 37 * (v - 'A')))});
  for (int x = 0x30; x <= 0x5A; ++x) {
    SCOPED_TRACE(hex_offset(static_cast<unsigned>(x)));
    const auto b = static_cast<uint8_t>(x);
    // Three results, in variables other than the operand.
    const bool late = b >= 'X';
    const char alone = late ? 'A' : 'X';
    const char second = late ? 'B' : 'Y';
    const char general = late ? 'C' : 'Z';
    const ScriptRun r = run_code(cat({setup, let(alone, {b}), let(second, {0x31, b, 0x20}),
                                      let(general, {b, 0x30, 0x20, 0x30, 0x20})}));
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    const uint16_t expected = b < 0x40    ? static_cast<uint16_t>(b - 0x30)
                              : b == 0x40 ? r.var('@')
                                          : static_cast<uint16_t>(1000 + 37 * (b - 'A'));
    EXPECT_EQ(r.var(general), expected);
    EXPECT_EQ(r.var(alone), expected);
    EXPECT_EQ(r.var(second), static_cast<uint16_t>(expected + 1));
  }
}

TEST(Operators, WorkedExamples) {
  EXPECT_EQ(value_of({0x35, 0x33, 0x21}), 2);  // 35 33 21: 5 - 3
  EXPECT_EQ(value_of({0x33, 0x35, 0x21}), 0);  // 33 35 21: 3 - 5
  // A = 1, B = 65,535: A < B, compared unsigned.
  EXPECT_EQ(evaluate("A < B", "LET A = 1\nLET B = 65535"), 1);
  // (A + B) x C: 41 42 20 43 22 in postfix.
  EXPECT_EQ(evaluate("(A + B) * C", "LET A = 2\nLET B = 3\nLET C = 4"), 20);
}

TEST(Variables, EveryVariableIsReadAndTheAtSignStartsAtTheSystemWords) {
  EXPECT_EQ(evaluate("@"), 0xE256);
  for (char v = 'A'; v <= 'Z'; ++v) {
    SCOPED_TRACE(v);
    const std::string name(1, v);
    EXPECT_EQ(evaluate(name + " + 1", "LET " + name + " = " + std::to_string(v * 7)), v * 7 + 1);
  }
}

// LET takes the variable byte as it comes: above 0x5A it names system word v - 0x5B.
TEST(Variables, LetWithAByteAboveZNamesASystemWord) {
  struct Case {
    const char* var;
    uint16_t offset;
  };
  for (const Case& c : {Case{"@", sb::vars}, Case{"Z", sb::vars + 2 * 26},
                        Case{"var(0x5B)", sb::user_area_ptr}, Case{"var(0x63)", sb::text_delay}}) {
    SCOPED_TRACE(c.var);
    const ScriptRun r = run_source("LET " + std::string(c.var) + " = 0x1234");
    EXPECT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.word(c.offset), 0x1234);
  }
}

// --- Flags ----------------------------------------------------------------------------------

TEST(Flags, SetFlagsWritesHalvesOfTheFlagBytes) {
  {
    const ScriptRun r = run_source("SET_FLAGS 5, 15, 7");  // 0A 35 3F 03 02 37 03
    EXPECT_EQ(r.flag(5), 15);
    EXPECT_EQ(r.flag(6), 7);
    EXPECT_EQ(r.flag(4), 0);
    EXPECT_EQ(r.flag(7), 0);
  }
  {
    // From index 1, values 3 and 4: the high half of byte 0 and the low half of byte 1.
    const ScriptRun r = run_source("SET_FLAGS 1, 3, 4");
    EXPECT_EQ(r.byte(sb::flags), 0x30);
    EXPECT_EQ(r.byte(sb::flags + 1), 0x04);
  }
  {
    // A value of 16 or more is stored as 15; the other half of the byte keeps its flag.
    const ScriptRun r = run_source(R"(
      SET_FLAGS 4, 9
      SET_FLAGS 5, 20
      SET_FLAGS 6, 16
      SET_FLAGS 7, 15
    )");
    EXPECT_EQ(r.byte(sb::flags + 2), 0xF9);
    EXPECT_EQ(r.byte(sb::flags + 3), 0xFF);
  }
  {
    // The last flag, with an index in the 08 form; SET_FLAGS_AT with a computed index.
    const ScriptRun r = run_source(R"(
      SET_FLAGS 1023, 6
      SET_FLAGS_AT 200 + 300, 11, 12
    )");
    EXPECT_EQ(r.byte(sb::flags + 511), 0x60);
    EXPECT_EQ(r.flag(500), 11);
    EXPECT_EQ(r.flag(501), 12);
    EXPECT_EQ(r.flag(499), 0);
    EXPECT_EQ(r.flag(502), 0);
  }
}

TEST(Flags, ExpressionsReadFlagsByImmediateAndComputedIndex) {
  const std::string setup = "SET_FLAGS 1000, 13, 4";
  EXPECT_EQ(evaluate("flag(1000)", setup), 13);        // 2D, 08 form
  EXPECT_EQ(evaluate("flag_at(1000 + 1)", setup), 4);  // 2E of 1000 + 1
  EXPECT_EQ(evaluate("flag(1002) + 3", setup), 3);     // an unset flag, + 3
  // 2D takes its index from the bytes after it and pops nothing.
  EXPECT_EQ(evaluate("20 + flag(1000)", setup), 33);
}

// Each value is stored before the next is evaluated.
TEST(Flags, LaterValuesSeeEarlierOnes) {
  const ScriptRun r = run_source("SET_FLAGS 5, 3, flag(5) + 1, flag(6) * flag(5)");
  EXPECT_EQ(r.flag(5), 3);
  EXPECT_EQ(r.flag(6), 4);
  EXPECT_EQ(r.flag(7), 12);
}

// --- Random numbers -------------------------------------------------------------------------

TEST(Random, SequencesFromProgramStart) {
  auto draws = [](const std::string& bound) {
    std::string code;
    for (char v : {'A', 'B', 'C', 'D', 'E'})
      code += "LET " + std::string(1, v) + " = random(" + bound + ")\n";
    const ScriptRun r = run_source(code);
    return std::vector<uint16_t>{r.var('A'), r.var('B'), r.var('C'), r.var('D'), r.var('E')};
  };
  EXPECT_EQ(draws("6"), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(draws("10"), (std::vector<uint16_t>{4, 3, 0, 9, 6}));
  // The seeds 43,014, 18,463, 26,780, 2,829, 14,146 themselves (a bound above them).
  EXPECT_EQ(draws("65535"), (std::vector<uint16_t>{43014, 18463, 26780, 2829, 14146}));
  // next_random (0) advances the seed and gives 0.
  EXPECT_EQ(draws("0")[4], 0);
  EXPECT_EQ(evaluate("random(10)", "LET A = random(0)"), 3);
  // 2F pops nothing, and its bound may take any constant form: 43,014 mod 1,000.
  EXPECT_EQ(evaluate("20 + random(1000)"), 34);
}

// --- Arrays and banks -----------------------------------------------------------------------

// Bank 1 lies in its own segment; only the word read at exactly base 0xE256 keeps to bank 0.
TEST(Banks, ArrayReadsFollowBankSelect) {
  EngineHarness h;
  const ScriptRun r = h.run(assemble_script(R"(.code
    WORD_STORE @[8] = 10          ; bank 0: text_delay = 10
    LET bank_select = 1
    LET B = 0xE266
    BYTE_STORE B[0] = 0x55, 0x66  ; bank 1 bytes at 0xE266, 0xE267
    LET C = word(@, 8)            ; bank 0
    LET D = byte(B, 0)            ; bank 1
    LET E = word(0xE254, 9)       ; bank 1
    LET F = byte(0xE256, 16)      ; bank 1
    LET bank_select = 0
    LET G = byte(B, 0)            ; bank 0
    LET H = word(0xE266, 0x8000)  ; 0xE266 + 0x10000: wraps
    END
  )"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('C'), 10);
  EXPECT_EQ(r.var('D'), 0x55);
  EXPECT_EQ(r.var('E'), 0x6655);
  EXPECT_EQ(r.var('F'), 0x55);
  EXPECT_EQ(r.var('G'), 10);
  EXPECT_EQ(r.var('H'), 10);
  EXPECT_EQ(r.word(sb::text_delay), 10);
  EXPECT_EQ(h.session().pc().memory.read16(layout::data_bank_segment, 0xE266), 0x6655);
}

// WORD_STORE through @ always reaches bank 0; every other store follows bank_select, and any
// value but 0 selects bank 1.
TEST(Banks, StoresFollowBankSelectExceptWordStoreThroughAt) {
  for (uint16_t select : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(select);
    EngineHarness h;
    const ScriptRun r =
        h.run(assemble_script(".code\nLET bank_select = " + std::to_string(select) + R"(
      WORD_STORE @[8] = 10        ; text_delay
      BYTE_STORE @[0x1BA] = 0x56  ; 0xE410
      LET B = 0xE400
      WORD_STORE B[0] = 0x1234
      END
    )"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.word(sb::text_delay), 10);
    EXPECT_EQ(r.word(sb::bank_select), select);
    platform::Memory& memory = h.session().pc().memory;
    const bool bank1 = select != 0;
    EXPECT_EQ(r.word(0xE400), bank1 ? 0 : 0x1234);
    EXPECT_EQ(r.byte(0xE410), bank1 ? 0 : 0x56);
    EXPECT_EQ(memory.read16(layout::data_bank_segment, 0xE400), bank1 ? 0x1234 : 0);
    EXPECT_EQ(memory.read8(layout::data_bank_segment, 0xE410), bank1 ? 0x56 : 0);
  }
}

// bank_select is read again for every value: a store that selects bank 1 sends the values
// after it there.
TEST(Banks, EveryValueOfAListConsultsBankSelectAgain) {
  EngineHarness h;
  // BYTE_STORE through @ at the low byte of bank_select: 1, then 0x77.
  const ScriptRun r = h.run(assemble_script(R"(.code
    BYTE_STORE @[bank_select - system_words] = 1, 0x77
    END
  )"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.word(sb::bank_select), 1);
  EXPECT_EQ(h.session().pc().memory.read8(layout::data_bank_segment, sb::bank_select + 1), 0x77);
}

TEST(Assignments, WordAndByteStoresWriteValueListsOneAtATime) {
  const ScriptRun r = run_source(R"(
    WORD_STORE @[8] = 10          ; 0D 40 38 03 3A 03 sets text_delay
    LET B = 0xE400
    ; From index 1: 5, then B[1] + 1, then B[2] x 2: each value sees the ones before.
    WORD_STORE B[1] = 5, word(B, 1) + 1, word(B, 2) * 2
    BYTE_STORE B[0x20] = 0x1234, 0xABCD  ; only the low byte of each value is stored
    WORD_STORE B[0x8000] = 0x4321        ; 0x10000 is added: the offset wraps onto B itself
  )");
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.word(sb::text_delay), 10);
  EXPECT_EQ(r.word(0xE400), 0x4321);
  EXPECT_EQ(r.word(0xE402), 5);
  EXPECT_EQ(r.word(0xE404), 6);
  EXPECT_EQ(r.word(0xE406), 12);
  EXPECT_EQ(r.word(0xE408), 0);
  EXPECT_EQ(r.byte(0xE420), 0x34);
  EXPECT_EQ(r.byte(0xE421), 0xCD);
  EXPECT_EQ(r.byte(0xE422), 0);
}

// --- Expressions a script should not write --------------------------------------------------

TEST(IllFormed, MissingOperandsAreZeroWithAWarning) {
  struct Case {
    const char* name;
    Bytes expr;
    uint16_t value;
  };
  const std::vector<Case> cases = {
      {"divide: b is the one operand, a is 0", {0x37, 0x23}, 0},
      {"subtract: 0 - 7", {0x37, 0x21}, 0},
      {"add: 0 + 7", {0x37, 0x20}, 7},
      {"add with no operands", {0x20}, 0},
      {"computed flag with no index reads flag 0", {0x2E}, 3},
      {"empty expression", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_code(cat({
        {0x0A, 0x30, 0x33, 0x03},  // flag 0 = 3
        let('A', c.expr),          // A = the expression
        let('B', {0x31}),          // B = 1: the script goes on
    }));
    EXPECT_EQ(r.status, ExitStatus::ok);
    EXPECT_EQ(r.var('A'), c.value);
    EXPECT_EQ(r.var('B'), 1);
    EXPECT_NE(r.diagnostics.find("warning"), std::string::npos) << r.diagnostics;
  }
}

TEST(IllFormed, AnExpressionLeavingSeveralValuesGivesTheTopOne) {
  EXPECT_EQ(value_of({0x31, 0x32}), 2);
  EXPECT_EQ(value_of({0x39, 0x31, 0x32, 0x20}), 3);
}

TEST(IllFormed, AByteNoExpressionMayHoldIsAScriptFault) {
  // LET A = 5 <b> ...: the bad byte is the fourth of the code.
  const uint16_t bad_at = code_start() + 3;
  for (uint8_t b : {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x0A, 0x1F, 0x5B, 0x5F, 0x60, 0x80, 0xFF}) {
    SCOPED_TRACE(b);
    const ScriptRun r = run_code({0x0C, 'A', 0x35, b, 0x03, 0x00});
    EXPECT_EQ(r.status, ExitStatus::script_fault);
    EXPECT_NE(r.diagnostics.find("start.scr"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find(hex_offset(bad_at)), std::string::npos) << r.diagnostics;
  }
  // The immediate operand of 2D and 2F must be a constant.
  for (uint8_t op : {0x2D, 0x2F}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(run_code({0x0C, 'A', op, 'B', 0x03}).status, ExitStatus::script_fault);
  }
}

TEST(IllFormed, TheOperandStackHolds256Values) {
  for (const auto& [operands, status] :
       {std::pair{256, ExitStatus::ok}, std::pair{257, ExitStatus::script_fault}}) {
    SCOPED_TRACE(operands);
    Bytes expr(static_cast<size_t>(operands), 0x31);
    const ScriptRun r = run_code(let('A', expr));
    EXPECT_EQ(r.status, status);
    if (status == ExitStatus::ok) {
      EXPECT_EQ(r.var('A'), 1);
    }
  }
}

}  // namespace
}  // namespace velmo::test
