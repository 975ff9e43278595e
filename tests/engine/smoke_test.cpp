// The harness itself: a script runs, its variables are seen, its end is reported.
#include <gtest/gtest.h>

#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

TEST(EngineSmoke, LetThenEnd) {
  EngineHarness h;
  const ScriptRun r = h.run(assemble_script(R"(.code
    LET A = 5
    END
  )"));
  EXPECT_EQ(r.status, engine::ExitStatus::ok);
  EXPECT_EQ(r.var('A'), 5);
  EXPECT_EQ(r.var('@'), 0xE256);
}

}  // namespace
}  // namespace velmo::test
