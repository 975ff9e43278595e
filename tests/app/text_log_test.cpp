// The text log (--text-log): every text shown as UTF-8 with its script, offset and position,
// the line breaks and the clears; a reset session starts the log again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/observed_run.h"

namespace velmo::test {
namespace {

// A window six characters wide and three lines high; one-byte and two-byte text, a dictionary
// byte, a backslash, a new line, a wrap, a page past the bottom, a number, a clear and a called
// script.
constexpr const char* start_source = R"(.dict 0 = "字"
.code
  LET text_left = 16
  LET text_top = 100
  LET text_right = 28
  LET text_bottom = 160
  BYTE_STORE @[42] = 20
  LET text_x = 16
  LET text_y = 100
  "A\\ｱ"
  "字あ\n"
  "BCDEFGH"
  WAIT 1
  "I" "ｲ\n"
  PRINT_NUMBER 42
  CLEAR_WINDOW
  CALL_SCRIPT "sub.scr"
  "J"
  END
)";

// Each line: the kind, the script, the offset of the run's first byte in the script, the cursor
// where it starts, the text.
const std::vector<std::string> expected_lines = {
    // A one-byte run, 06 41 5C B1 06, then the dictionary byte 80h and 82 A0 in compact form.
    "text start.scr 012C 16,100 A\\\\ｱ字あ",
    "newline 16,120",                     // the compact 61 93
    "text start.scr 0136 16,120 BCDEFG",  // wraps after six columns of two
    "wrap 16,140",
    "text start.scr 013C 16,140 H",
    "text start.scr 0142 18,140 Iｲ",  // WAIT between: a run of its own; two runs, one text
    "newline 16,100 top",             // the next line would end below 160
    "text - number 16,100 ４２",      // PRINT_NUMBER's digits, two-byte by default
    "clear 16,100",
    "text sub.scr 0103 16,100 K",
    "text start.scr 015A 18,100 J",
};

struct LoggedRun : ObservedRun {
  explicit LoggedRun(bool reusable = false)
      : ObservedRun({{"start.scr", start_source}, {"sub.scr", ".code\n  \"K\"\n  END\n"}},
                    &app::SessionOptions::text_log, reusable) {}
  std::string log() const { return text(); }
};

TEST(TextLog, ShowsEachRunWithItsScriptOffsetAndPlaceAndEachBreakAndClear) {
  LoggedRun run;
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  EXPECT_EQ(lines_of(run.log()), expected_lines) << run.log();
}

TEST(TextLog, AResetSessionStartsTheLogAgain) {
  LoggedRun run(true);
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  const std::string first = run.log();
  run.session->reset();
  ASSERT_EQ(run.session->run(), engine::ExitStatus::ok) << run.diagnostics.str();
  EXPECT_EQ(run.log(), first);
  EXPECT_EQ(lines_of(first).size(), expected_lines.size()) << first;
}

}  // namespace
}  // namespace velmo::test
