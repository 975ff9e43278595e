// Argument lists and the control statements: IF with its else-if and else parts, WHILE with
// CONTINUE and BREAK, DEFPROC and CALLPROC.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "engine/script/arguments.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::ExitStatus;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A constant in its shortest form. Bit 1 of every operand byte is set, so that no operand byte
// is 0x00 or 0x01 and the constant may stand inside a block.
Bytes num(uint16_t v) {
  auto six = [](unsigned g) { return static_cast<uint8_t>(((g & 63) << 2) | 2); };
  if (v < 16) return {static_cast<uint8_t>(0x30 + v)};
  if (v < 64) return {0x07, six(v)};
  if (v < 4096) return {0x08, six(v >> 6), six(v)};
  return {0x09, six(v >> 12), six(v >> 6), six(v)};
}

Bytes block(const Bytes& body) {
  return cat({{0x01}, body, {0x00}});
}

// The statements, by their layouts.
Bytes let(uint8_t var, const Bytes& expr) {
  return cat({{0x0C, var}, expr, {0x03}});
}
Bytes inc(uint8_t var) {
  return let(var, {var, 0x31, 0x20});
}
Bytes if_(const Bytes& condition, const Bytes& body) {
  return cat({{0x0F}, condition, {0x03}, block(body)});
}
Bytes else_if(const Bytes& condition, const Bytes& body) {
  return cat({{0x02, 0x0F}, condition, {0x03}, block(body)});
}
Bytes else_(const Bytes& body) {
  return cat({{0x02}, block(body)});
}
// The byte the loop passes over unread is one that no expression may hold.
Bytes while_(const Bytes& condition, const Bytes& body) {
  return cat({{0x04, 0x10, 0x5B}, condition, {0x03}, block(body)});
}
const Bytes continue_ = {0x04, 0x11};
const Bytes break_ = {0x04, 0x12};
Bytes defproc(uint16_t n, const Bytes& body) {
  return cat({{0x12}, num(n), {0x03, 0x02}, block(body)});
}
Bytes defproc_at(uint16_t n, uint16_t offset) {
  return cat({{0x12}, num(n), {0x03, 0x02}, num(offset), {0x03}});
}
Bytes callproc(uint16_t n) {
  return cat({{0x13}, num(n), {0x03}});
}

ScriptRun run_code(const Bytes& code, const Bytes& data = {}) {
  EngineHarness h;
  const ScriptRun r = h.run(make_script(cat({code, {0x00}}), {}, data));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r;
}

// --- read_args ------------------------------------------------------------------------------

// read_args on bytes placed in the data segment of a session that has not started.
class ReadArgs : public ::testing::Test {
 protected:
  static app::SessionOptions quiet(std::ostringstream& out) {
    app::SessionOptions o;
    o.console = &out;
    o.diagnostics = &out;
    return o;
  }

  ReadArgs() : session(quiet(out)) {}

  engine::ArgsRead read_at(uint16_t at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      e.ds.set_byte(static_cast<uint16_t>(at + i), bytes[i]);
    }
    return engine::read_args(e, at);
  }
  // What earlier statements left in the list.
  void fill_list() {
    for (int i = 0; i < layout::max_args; ++i) {
      e.ds.set_byte(static_cast<uint16_t>(layout::arg_kind + i), 0xEE);
      e.ds.set_word(static_cast<uint16_t>(layout::arg_value + 2 * i), 0xBEEF);
    }
    e.ds.set_word(layout::arg_count, 99);
  }

  std::ostringstream out;
  app::Session session;
  engine::Engine& e = session.engine();
};

TEST_F(ReadArgs, NumberTextAndBlock) {
  fill_list();
  const engine::ArgsRead a = read_at(0x1000, {
                                                 0x35, 0x03,                  // 5
                                                 0x02, 0x06, 'A', 'B', 0x06,  // text "AB"
                                                 0x02, 0x01, 0x00,            // a block
                                                 0x0C,                        // the next statement
                                             });
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.first_value, 5);
  EXPECT_EQ(a.position, 0x100A);
  EXPECT_EQ(engine::arg_count(e), 3);
  EXPECT_EQ(engine::arg_kind(e, 0), 1);
  EXPECT_EQ(engine::arg_value(e, 0), 5);
  EXPECT_EQ(engine::arg_kind(e, 1), 2);
  EXPECT_EQ(engine::arg_value(e, 1), 0x1003);
  EXPECT_EQ(engine::arg_kind(e, 2), 3);
  EXPECT_EQ(engine::arg_value(e, 2), 0x1008);
  for (int i = 3; i < layout::max_args; ++i) {
    EXPECT_EQ(engine::arg_kind(e, i), 0) << i;
    EXPECT_EQ(engine::arg_value(e, i), 0xBEEF) << i;  // not cleared
  }
}

TEST_F(ReadArgs, TextsAndBlocksAreSkippedWhole) {
  const engine::ArgsRead a = read_at(0x2000, {
                                                 0x06,
                                                 0x01,
                                                 0x02,
                                                 0x00,
                                                 0x03,
                                                 0x06,  // text
                                                 0x02,
                                                 0x01,
                                                 0x01,
                                                 0x00,
                                                 0x06,
                                                 0x02,
                                                 0x00,  // block
                                                 0x02,
                                                 0x37,
                                                 0x03,  // 7
                                                 0x00,
                                             });
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(engine::arg_kind(e, 0), 2);
  EXPECT_EQ(engine::arg_value(e, 0), 0x2000);
  EXPECT_EQ(engine::arg_kind(e, 1), 3);
  EXPECT_EQ(engine::arg_value(e, 1), 0x2007);
  EXPECT_EQ(engine::arg_kind(e, 2), 1);
  EXPECT_EQ(engine::arg_value(e, 2), 7);
  EXPECT_EQ(a.position, 0x2010);
}

TEST_F(ReadArgs, AListEndsAtTheFirstByteThatIsNoArgument) {
  for (uint8_t b : {0x00, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x1F, 0x5B, 0x60, 0xFF}) {
    SCOPED_TRACE(b);
    fill_list();
    const engine::ArgsRead a = read_at(0x3000, {b, 0x35, 0x03});
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.position, 0x3000);
    EXPECT_EQ(engine::arg_count(e), 0);
    for (int i = 0; i < layout::max_args; ++i) EXPECT_EQ(engine::arg_kind(e, i), 0) << i;
  }
}

TEST_F(ReadArgs, EveryByteThatStartsAnExpressionStartsANumber) {
  e.ds.set_word(static_cast<uint16_t>(layout::sb::vars + 2), 77);  // A = 77
  struct Case {
    Bytes bytes;
    uint16_t value;
  };
  const std::vector<Case> cases = {
      {{0x07, 0x14, 0x03}, 5},
      {{0x08, 0x04, 0x08, 0x03}, 66},
      {{0x09, 0x38, 0x24, 0x58, 0x03}, 0xE256},
      {{0x3F, 0x03}, 15},
      {{0x41, 0x03}, 77},
      {{0x2D, 0x30, 0x03}, 0},  // flag 0
      {{0x20, 0x03}, 0},        // an operator first (with a warning)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const engine::ArgsRead a = read_at(0x3000, cat({c.bytes, {0x00}}));
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(engine::arg_kind(e, 0), 1);
    EXPECT_EQ(a.first_value, c.value);
    EXPECT_EQ(a.position, 0x3000 + c.bytes.size());
  }
}

TEST_F(ReadArgs, AtMostFifteenArgumentsAreKept) {
  for (int n : {15, 16}) {
    SCOPED_TRACE(n);
    Bytes list;
    for (int i = 1; i <= n; ++i) {
      if (i > 1) list.push_back(0x02);
      list = cat({list, num(static_cast<uint16_t>(100 + i)), {0x03}});
    }
    const engine::ArgsRead a = read_at(0x4000, cat({list, {0x00}}));
    EXPECT_EQ(a.count, 15);
    EXPECT_EQ(engine::arg_count(e), 15);
    EXPECT_EQ(a.position, 0x4000 + list.size());  // a 16th is read over
    for (int i = 0; i < 15; ++i) EXPECT_EQ(engine::arg_value(e, i), 101 + i) << i;
  }
}

// Through a statement: CALLPROC of an undefined entry reads its whole list and the loop goes
// on after it.
TEST(ReadArgsInAScript, TheListOfTheLastStatementStays) {
  const ScriptRun r = run_code(cat({
      {0x13, 0x3F, 0x03, 0x02, 0x06, 'x', 0x06, 0x02},  // CALLPROC 15, "x",
      block(let('B', {0x31})),                          //   { LET B = 1 }
      let('A', {0x31}),                                 // LET A = 1
  }));
  EXPECT_EQ(r.var('A'), 1);
  EXPECT_EQ(r.var('B'), 0);
  EXPECT_EQ(r.word(layout::arg_count), 3);
  EXPECT_EQ(r.byte(layout::arg_kind), 1);
  EXPECT_EQ(r.byte(layout::arg_kind + 1), 2);
  EXPECT_EQ(r.byte(layout::arg_kind + 2), 3);
  EXPECT_EQ(r.word(layout::arg_value), 15);
  EXPECT_EQ(r.word(layout::arg_value + 2), code_start() + 4);
  EXPECT_EQ(r.word(layout::arg_value + 4), code_start() + 8);
}

// --- IF -------------------------------------------------------------------------------------

TEST(If, ExactlyOneBranchOfAChainRuns) {
  const Bytes chain = cat({
      if_({'A', 0x31, 0x27}, let('B', {0x31})),      // IF A = 1 { B = 1 }
      else_if({'A', 0x32, 0x27}, let('B', {0x32})),  // else if A = 2 { B = 2 }
      else_if({'A', 0x33, 0x27}, let('B', {0x33})),  // else if A = 3 { B = 3 }
      else_(let('B', {0x39})),                       // else { B = 9 }
      inc('C'),                                      // C = C + 1
  });
  struct Case {
    uint16_t a, b;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 9}, Case{7, 9}}) {
    SCOPED_TRACE(c.a);
    const ScriptRun r = run_code(cat({let('A', num(c.a)), chain}));
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.var('C'), 1);
  }
}

TEST(If, WithoutElseAFalseConditionGoesOnAfterTheBlock) {
  for (uint16_t a : {uint16_t{0}, uint16_t{2}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(a);
    const ScriptRun r = run_code(cat({
        let('A', num(a)),
        if_({'A'}, cat({let('B', {0x31}), block(let('D', {0x31}))})),  // IF A { B = 1 { D = 1 } }
        let('C', {0x31}),
    }));
    EXPECT_EQ(r.var('B'), a != 0 ? 1 : 0);
    EXPECT_EQ(r.var('D'), a != 0 ? 1 : 0);
    EXPECT_EQ(r.var('C'), 1);
  }
}

// The else parts after a branch that ran are skipped unread: conditions that draw random
// numbers would move the seed.
TEST(If, AfterATrueBranchTheElsePartsAreNotEvaluated) {
  const ScriptRun r = run_code(cat({
      if_({0x31}, let('A', {0x31})),            // IF 1 { A = 1 }
      else_if({0x2F, 0x36}, let('A', {0x32})),  // else if random(6) { A = 2 }
      else_if({0x2F, 0x36}, let('A', {0x33})),  // else if random(6) { A = 3 }
      else_(let('A', {0x34})),                  // else { A = 4 }
      let('B', {0x2F, 0x36}),                   // B = random(6): the first draw gives 0
  }));
  EXPECT_EQ(r.var('A'), 1);
  EXPECT_EQ(r.var('B'), 0);
}

// 0F 41 03 01 62 4F 00 02 01 62 50 00: one full-width digit in either case, then on.
TEST(If, TextBranches) {
  for (uint16_t a : {uint16_t{0}, uint16_t{5}}) {
    SCOPED_TRACE(a);
    const ScriptRun r = run_code(cat({
        let('A', num(a)),
        {0x0F, 0x41, 0x03, 0x01, 0x62, 0x4F, 0x00, 0x02, 0x01, 0x62, 0x50, 0x00},
        let('C', {0x31}),
    }));
    EXPECT_EQ(r.word(layout::sb::text_x), 2);
    EXPECT_EQ(r.var('C'), 1);
  }
}

// --- WHILE ----------------------------------------------------------------------------------

TEST(While, LoopsAndTheirCompletionCodes) {
  struct Case {
    const char* name;
    Bytes code;
    uint16_t a, b, c, d;
  };
  const std::vector<Case> cases = {
      {"counts", cat({while_({'A', 0x35, 0x2A}, cat({inc('A'), let('B', {'B', 'A', 0x20})}))}), 5,
       15, 0, 0},
      {"a false condition never runs the body", cat({while_({0x30}, inc('A')), let('C', {0x31})}),
       0, 0, 1, 0},
      {"CONTINUE through IF tests again",
       cat({while_(cat({{'A'}, num(10), {0x2A}}),  // A < 10
                   cat({inc('A'), if_({'A', 0x32, 0x24}, continue_), inc('B')}))}),
       10, 5, 0, 0},
      {"BREAK through IF leaves the loop",
       cat({while_({0x31}, cat({inc('A'), if_({'A', 0x34, 0x27}, break_), inc('B')})),
            let('C', {0x31})}),
       4, 3, 1, 0},
      {"BREAK through nested IFs",
       cat({while_({0x31}, cat({inc('A'), if_({'A', 0x31, 0x29}, if_({'A', 0x33, 0x27}, break_))})),
            let('C', {0x31})}),
       3, 0, 1, 0},
      {"BREAK in a nested block ends only that block",
       cat({while_({'A', 0x33, 0x2A},
                   cat({inc('A'), block(cat({inc('B'), break_, inc('C')})), inc('D')}))}),
       3, 3, 0, 3},
      {"BREAK in an inner loop ends only that loop",
       cat({while_({'A', 0x33, 0x2A},
                   cat({inc('A'), let('C', {0x30}),
                        while_({0x31}, cat({inc('C'), inc('B'), if_({'C', 0x32, 0x27}, break_)})),
                        inc('D')}))}),
       3, 6, 2, 3},
      {"a BREAK that ends the loop skips a body with nested blocks",
       cat({while_({0x31}, cat({block(block(inc('B'))), if_({0x31}, break_), inc('A')})),
            let('C', {0x31})}),
       0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_code(c.code);
    EXPECT_EQ(r.var('A'), c.a);
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.var('C'), c.c);
    EXPECT_EQ(r.var('D'), c.d);
  }
}

// A procedure ends at CONTINUE or BREAK and its code is dropped: the loop around the CALLPROC
// goes on.
TEST(While, CodesOfAProcedureEndOnlyTheProcedure) {
  for (const Bytes& code : {continue_, break_}) {
    const ScriptRun r = run_code(cat({
        defproc(0, cat({inc('B'), code, inc('C')})),                        // DEFPROC 0 { ... }
        while_({'A', 0x33, 0x2A}, cat({inc('A'), callproc(0), inc('D')})),  // 3 times
    }));
    EXPECT_EQ(r.var('A'), 3);
    EXPECT_EQ(r.var('B'), 3);
    EXPECT_EQ(r.var('C'), 0);
    EXPECT_EQ(r.var('D'), 3);
  }
}

// --- DEFPROC and CALLPROC -------------------------------------------------------------------

TEST(Procedures, DefineAndCall) {
  const Bytes define = defproc(5, inc('A'));
  const ScriptRun r = run_code(cat({
      define,       // DEFPROC 5 { A = A + 1 }
      callproc(5),  // CALLPROC 5
      callproc(5),  // CALLPROC 5
      inc('B'),     // goes on after the list
  }));
  EXPECT_EQ(r.var('A'), 2);
  EXPECT_EQ(r.var('B'), 1);
  // Entry 5 holds the offset of the block's 0x01 byte.
  EXPECT_EQ(r.word(layout::proc_table + 10), code_start() + 4);
}

TEST(Procedures, ANumberAsSecondArgumentNamesTheBlockAtThatOffset) {
  const Bytes data = block(inc('A'));  // a block between the dictionary and the code
  const ScriptRun r = run_code(cat({defproc_at(3, 258), callproc(3), callproc(3)}), data);
  EXPECT_EQ(r.word(layout::proc_table + 6), 258);
  EXPECT_EQ(r.var('A'), 2);
}

TEST(Procedures, TheLastEntryIs59) {
  const ScriptRun r = run_code(cat({defproc(59, inc('A')), callproc(59)}));
  EXPECT_EQ(r.var('A'), 1);
  // DEFPROC, the number 59 in two bytes, 03 02, then the block's 0x01.
  EXPECT_EQ(r.word(layout::proc_table + 2 * 59), code_start() + 5);
}

// Numbers past the table and entries never defined do nothing; the script goes on.
TEST(Procedures, OutOfRangeNumbersAndUndefinedEntriesDoNothing) {
  const uint16_t past_table = layout::proc_table + 2 * layout::proc_count;
  const Bytes data = block(inc('A'));  // at offset 258
  const ScriptRun r = run_code(cat({
                                   let('V', num(past_table)),  // V = the word after
                                   {0x0D, 'V', 0x30, 0x03},
                                   num(258),
                                   {0x03},                     // V[0] = 258
                                   defproc(60, inc('A')),      // DEFPROC 60 { ... }
                                   defproc(0xFFFF, inc('A')),  // DEFPROC 65535 { ... }
                                   callproc(60),               // would be V[0]
                                   callproc(0xFFFF),
                                   callproc(7),  // never defined
                                   inc('B'),
                               }),
                               data);
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_EQ(r.var('B'), 1);
  EXPECT_EQ(r.word(past_table), 258);
  for (int n = 0; n < layout::proc_count; ++n) {
    EXPECT_EQ(r.word(static_cast<uint16_t>(layout::proc_table + 2 * n)), 0) << n;
  }
}

TEST(Procedures, ARedefinitionReplacesTheEntry) {
  const ScriptRun r = run_code(cat({
      defproc(2, inc('A')),  // DEFPROC 2 { A = A + 1 }
      defproc(2, inc('B')),  // DEFPROC 2 { B = B + 1 }
      callproc(2),
  }));
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_EQ(r.var('B'), 1);
}

}  // namespace
}  // namespace velmo::test
