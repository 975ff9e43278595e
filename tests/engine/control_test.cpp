// Argument lists and the control statements: IF with its else-if and else parts, WHILE with
// CONTINUE and BREAK, DEFPROC and CALLPROC.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "engine/statements/arguments.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::ExitStatus;

ScriptRun run_source(std::string_view source) {
  EngineHarness h;
  const ScriptRun r = h.run(assemble_script(source));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r;
}

// --- read_args ------------------------------------------------------------------------------

// read_args on bytes placed in the data segment of a session that has not started.
class ReadArgs : public ::testing::Test {
 protected:
  ReadArgs() : session(quiet_options(out)) {}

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
  EXPECT_EQ(engine::arg_kind(e, 0), engine::ArgKind::number);
  EXPECT_EQ(engine::arg_value(e, 0), 5);
  EXPECT_EQ(engine::arg_kind(e, 1), engine::ArgKind::text);
  EXPECT_EQ(engine::arg_value(e, 1), 0x1003);
  EXPECT_EQ(engine::arg_kind(e, 2), engine::ArgKind::block);
  EXPECT_EQ(engine::arg_value(e, 2), 0x1008);
  for (int i = 3; i < layout::max_args; ++i) {
    EXPECT_EQ(engine::arg_kind(e, i), engine::ArgKind::none) << i;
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
  EXPECT_EQ(engine::arg_kind(e, 0), engine::ArgKind::text);
  EXPECT_EQ(engine::arg_value(e, 0), 0x2000);
  EXPECT_EQ(engine::arg_kind(e, 1), engine::ArgKind::block);
  EXPECT_EQ(engine::arg_value(e, 1), 0x2007);
  EXPECT_EQ(engine::arg_kind(e, 2), engine::ArgKind::number);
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
    for (int i = 0; i < layout::max_args; ++i)
      EXPECT_EQ(engine::arg_kind(e, i), engine::ArgKind::none) << i;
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
    EXPECT_EQ(engine::arg_kind(e, 0), engine::ArgKind::number);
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
  const ScriptRun r = run_source(R"(.code
    CALLPROC 15, "x", {
      LET B = 1
    }
    LET A = 1
    END
  )");
  EXPECT_EQ(r.var('A'), 1);
  EXPECT_EQ(r.var('B'), 0);
  EXPECT_EQ(r.word(layout::arg_count), 3);
  EXPECT_EQ(r.byte(layout::arg_kind), 1);
  EXPECT_EQ(r.byte(layout::arg_kind + 1), 2);
  EXPECT_EQ(r.byte(layout::arg_kind + 2), 3);
  EXPECT_EQ(r.word(layout::arg_value), 15);
  EXPECT_EQ(r.word(layout::arg_value + 2), code_start() + 4);  // 13 3F 03 02, then the text
  EXPECT_EQ(r.word(layout::arg_value + 4), code_start() + 8);  // and 06 78 06 02
}

// --- IF -------------------------------------------------------------------------------------

TEST(If, ExactlyOneBranchOfAChainRuns) {
  const std::string chain = R"(
    IF A == 1 {
      LET B = 1
    } ELSE IF A == 2 {
      LET B = 2
    } ELSE IF A == 3 {
      LET B = 3
    } ELSE {
      LET B = 9
    }
    LET C = C + 1
    END
  )";
  struct Case {
    uint16_t a, b;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 9}, Case{7, 9}}) {
    SCOPED_TRACE(c.a);
    const ScriptRun r = run_source(".code\nLET A = " + std::to_string(c.a) + chain);
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.var('C'), 1);
  }
}

TEST(If, WithoutElseAFalseConditionGoesOnAfterTheBlock) {
  for (uint16_t a : {uint16_t{0}, uint16_t{2}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(a);
    const ScriptRun r = run_source(".code\nLET A = " + std::to_string(a) + R"(
      IF A {
        LET B = 1
        {
          LET D = 1
        }
      }
      LET C = 1
      END
    )");
    EXPECT_EQ(r.var('B'), a != 0 ? 1 : 0);
    EXPECT_EQ(r.var('D'), a != 0 ? 1 : 0);
    EXPECT_EQ(r.var('C'), 1);
  }
}

// The else parts after a branch that ran are skipped unread: conditions that draw random
// numbers would move the seed.
TEST(If, AfterATrueBranchTheElsePartsAreNotEvaluated) {
  const ScriptRun r = run_source(R"(.code
    IF 1 {
      LET A = 1
    } ELSE IF random(6) {
      LET A = 2
    } ELSE IF random(6) {
      LET A = 3
    } ELSE {
      LET A = 4
    }
    LET B = random(6)  ; the first draw gives 0
    END
  )");
  EXPECT_EQ(r.var('A'), 1);
  EXPECT_EQ(r.var('B'), 0);
}

// One full-width digit in either case, then on.
TEST(If, TextBranches) {
  for (uint16_t a : {uint16_t{0}, uint16_t{5}}) {
    SCOPED_TRACE(a);
    const ScriptRun r = run_source(".code\nLET A = " + std::to_string(a) + R"(
      IF A {
        "０"
      } ELSE {
        "１"
      }
      LET C = 1
      END
    )");
    EXPECT_EQ(r.word(layout::sb::text_x), 2);
    EXPECT_EQ(r.var('C'), 1);
  }
}

// --- WHILE ----------------------------------------------------------------------------------

TEST(While, LoopsAndTheirCompletionCodes) {
  struct Case {
    const char* name;
    const char* code;
    uint16_t a, b, c, d;
  };
  const std::vector<Case> cases = {
      // The byte the loop passes over unread is one that no expression may hold.
      {"counts", R"(
        WHILE<skip=0x5B> A < 5 {
          LET A = A + 1
          LET B = B + A
        }
      )",
       5, 15, 0, 0},
      {"a false condition never runs the body", R"(
        WHILE 0 {
          LET A = A + 1
        }
        LET C = 1
      )",
       0, 0, 1, 0},
      {"CONTINUE through IF tests again", R"(
        WHILE A < 10 {
          LET A = A + 1
          IF A % 2 {
            CONTINUE
          }
          LET B = B + 1
        }
      )",
       10, 5, 0, 0},
      {"BREAK through IF leaves the loop", R"(
        WHILE 1 {
          LET A = A + 1
          IF A == 4 {
            BREAK
          }
          LET B = B + 1
        }
        LET C = 1
      )",
       4, 3, 1, 0},
      {"BREAK through nested IFs", R"(
        WHILE 1 {
          LET A = A + 1
          IF A > 1 {
            IF A == 3 {
              BREAK
            }
          }
        }
        LET C = 1
      )",
       3, 0, 1, 0},
      {"BREAK in a nested block ends only that block", R"(
        WHILE A < 3 {
          LET A = A + 1
          {
            LET B = B + 1
            BREAK
            LET C = C + 1
          }
          LET D = D + 1
        }
      )",
       3, 3, 0, 3},
      {"BREAK in an inner loop ends only that loop", R"(
        WHILE A < 3 {
          LET A = A + 1
          LET C = 0
          WHILE 1 {
            LET C = C + 1
            LET B = B + 1
            IF C == 2 {
              BREAK
            }
          }
          LET D = D + 1
        }
      )",
       3, 6, 2, 3},
      {"a BREAK that ends the loop skips a body with nested blocks", R"(
        WHILE 1 {
          {
            {
              LET B = B + 1
            }
          }
          IF 1 {
            BREAK
          }
          LET A = A + 1
        }
        LET C = 1
      )",
       0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_source(".code\n" + std::string(c.code) + "END\n");
    EXPECT_EQ(r.var('A'), c.a);
    EXPECT_EQ(r.var('B'), c.b);
    EXPECT_EQ(r.var('C'), c.c);
    EXPECT_EQ(r.var('D'), c.d);
  }
}

// A procedure ends at CONTINUE or BREAK and its code is dropped: the loop around the CALLPROC
// goes on.
TEST(While, CodesOfAProcedureEndOnlyTheProcedure) {
  for (const char* code : {"CONTINUE", "BREAK"}) {
    SCOPED_TRACE(code);
    const ScriptRun r = run_source(R"(.code
      DEFPROC 0, {
        LET B = B + 1
        )" + std::string(code) + R"(
        LET C = C + 1
      }
      WHILE A < 3 {
        LET A = A + 1
        CALLPROC 0
        LET D = D + 1
      }
      END
    )");
    EXPECT_EQ(r.var('A'), 3);
    EXPECT_EQ(r.var('B'), 3);
    EXPECT_EQ(r.var('C'), 0);
    EXPECT_EQ(r.var('D'), 3);
  }
}

// --- DEFPROC and CALLPROC -------------------------------------------------------------------

TEST(Procedures, DefineAndCall) {
  const ScriptRun r = run_source(R"(.code
    DEFPROC 5, {
      LET A = A + 1
    }
    CALLPROC 5
    CALLPROC 5
    LET B = B + 1  ; goes on after the list
    END
  )");
  EXPECT_EQ(r.var('A'), 2);
  EXPECT_EQ(r.var('B'), 1);
  // Entry 5 holds the offset of the block's 0x01 byte: after 12 35 03 02.
  EXPECT_EQ(r.word(layout::proc_table + 10), code_start() + 4);
}

TEST(Procedures, ANumberAsSecondArgumentNamesTheBlockAtThatOffset) {
  const ScriptRun r = run_source(R"(
    {                ; a block between the dictionary and the code, at offset 258
      LET A = A + 1
    }
    .code
    DEFPROC 3, 258
    CALLPROC 3
    CALLPROC 3
    END
  )");
  EXPECT_EQ(r.word(layout::proc_table + 6), 258);
  EXPECT_EQ(r.var('A'), 2);
}

TEST(Procedures, TheLastEntryIs59) {
  const ScriptRun r = run_source(R"(.code
    DEFPROC 59, {
      LET A = A + 1
    }
    CALLPROC 59
    END
  )");
  EXPECT_EQ(r.var('A'), 1);
  // DEFPROC, the number 59 in two bytes, 03 02, then the block's 0x01.
  EXPECT_EQ(r.word(layout::proc_table + 2 * 59), code_start() + 5);
}

// Numbers past the table and entries never defined do nothing; the script goes on.
TEST(Procedures, OutOfRangeNumbersAndUndefinedEntriesDoNothing) {
  const uint16_t past_table = layout::proc_table + 2 * layout::proc_count;
  const ScriptRun r = run_source(R"(
    {                       ; at offset 258
      LET A = A + 1
    }
    .code
    LET V = proc_table + 120  ; the word after the table
    WORD_STORE V[0] = 258
    DEFPROC 60, {
      LET A = A + 1
    }
    DEFPROC 65535, {
      LET A = A + 1
    }
    CALLPROC 60             ; would be V[0]
    CALLPROC 65535
    CALLPROC 7              ; never defined
    LET B = B + 1
    END
  )");
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_EQ(r.var('B'), 1);
  EXPECT_EQ(r.word(past_table), 258);
  for (int n = 0; n < layout::proc_count; ++n) {
    EXPECT_EQ(r.word(static_cast<uint16_t>(layout::proc_table + 2 * n)), 0) << n;
  }
}

TEST(Procedures, ARedefinitionReplacesTheEntry) {
  const ScriptRun r = run_source(R"(.code
    DEFPROC 2, {
      LET A = A + 1
    }
    DEFPROC 2, {
      LET B = B + 1
    }
    CALLPROC 2
    END
  )");
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_EQ(r.var('B'), 1);
}

}  // namespace
}  // namespace velmo::test
