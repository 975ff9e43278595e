// The statement trace (--trace): a line for each statement as it runs, with what it read, and
// the calls, chains and loads marked; a trace that cannot be written fails the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/observed_run.h"

namespace velmo::test {
namespace {

// Each statement kind once: assignments (they show what they assign), argument lists with
// numbers, texts and blocks, a procedure call, an IF, a called script and a chain.
constexpr const char* start_source = R"(.code
  LET A = 2
  SET_FLAGS 5, 1, 0
  LET text_delay = 4
  WORD_STORE U[1] = 5, 6
  DEFPROC 3, { LET B = A + 1 }
  CALLPROC 3
  IF A == 2 { MUSIC 3, 2 } ELSE { MUSIC 3, 1 }
  QUERY "a\x09b\"c", A + 5
  CALL_SCRIPT "sub.scr"
  CHAIN "next.scr"
)";

// What the trace says of it, line by line: the mark, the script, the offset of the statement's
// code bytes, the mnemonic and what it read.
const std::vector<std::string> expected_lines = {
    "== load start.scr (load)",
    "   start.scr 0102 LET A",
    "   start.scr 0106 SET_FLAGS 5",
    "   start.scr 010D LET text_delay",
    "   start.scr 0111 WORD_STORE U",
    "   start.scr 011A DEFPROC 3, {block 011E}",  // the block's 01h, behind the 3 and the 02h
    ">  start.scr 0126 CALLPROC 3",
    "   start.scr 011F LET B",  // inside procedure 3
    "   start.scr 0129 IF",
    "   start.scr 012F MUSIC 3, 2",  // the branch taken
    "   start.scr 0141 QUERY \"a\\tb\\\"c\", 7",
    ">  start.scr 014E CALL_SCRIPT \"sub.scr\"",
    "== load sub.scr (call)",
    "   sub.scr 0102 LET C",
    "== load start.scr (return)",
    ">> start.scr 0159 CHAIN \"next.scr\"",
    "== load next.scr (chain)",
    "   next.scr 0102 QUERY 1",
};

struct TracedRun : ObservedRun {
  explicit TracedRun(bool reusable = false)
      : ObservedRun({{"start.scr", start_source},
                     {"sub.scr", ".code\n  LET C = 7\n  END\n"},
                     {"next.scr", ".code\n  QUERY 1\n  END\n"}},
                    &app::SessionOptions::trace, reusable) {}
  std::string trace() const { return text(); }
};

TEST(Trace, ShowsEachStatementAsItRunsWithWhatItRead) {
  TracedRun run;
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  EXPECT_EQ(lines_of(run.trace()), expected_lines) << run.trace();
}

// A reset session writes a new trace, as a new one would: the second run's trace is the first's.
TEST(Trace, AResetSessionStartsTheTraceAgain) {
  TracedRun run(true);
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  const std::string first = run.trace();
  run.session->reset();
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  EXPECT_EQ(run.trace(), first);
  EXPECT_EQ(lines_of(first).size(), expected_lines.size()) << first;
}

}  // namespace
}  // namespace velmo::test
