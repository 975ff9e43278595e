// One script handing over to another: CHAIN from deep inside a run, CALL_SCRIPT and its call
// stack, the hot-key blocks and SET_HOTKEY, QUERY.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/layout.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
using engine::ExitStatus;

Bytes script(const std::string& code) {
  return assemble_script(".code\n" + code + "\nEND\n");
}

std::string offset(uint16_t at) {
  return std::to_string(at);
}

void set_events(EngineHarness& h, const std::string& events) {
  std::istringstream in(events);
  h.options.events = host::parse_events(in, "chain.events");
  h.options.max_ticks = 2000;
}

// --- CHAIN ----------------------------------------------------------------------------------

// From a procedure inside a loop: the new script runs from its start, and when it ends the
// program ends; nothing of the old loop or procedure runs again. The procedure table is kept.
TEST(Chain, FromAProcedureInsideALoopTheNewScriptRunsAndTheProgramEnds) {
  EngineHarness h;
  h.add_file("next.scr",
             script("LET E = C + 10\nLET P = word(" + offset(layout::proc_table) + ", 3)"));
  const ScriptRun r = h.run(script(R"(
    DEFPROC 3, {
      CHAIN "next.scr"
      LET B = 99
    }
    WHILE 1 {
      LET C = C + 1
      CALLPROC 3
      LET D = 99
    }
    LET Z = 99)"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('C'), 1);
  EXPECT_EQ(r.var('E'), 11);
  EXPECT_NE(r.var('P'), 0);  // procedure 3 of the old script is still bound
  for (char v : {'B', 'D', 'Z'}) EXPECT_EQ(r.var(v), 0) << v;
  EXPECT_EQ(r.segment.at(sb::script_name), 'n');
  EXPECT_EQ(r.word(sb::loaded_size), h.files().game["next.scr"].size());
}

// From inside a hot-key block: hotkey_busy is 0 in the new script, so a binding made there
// works.
TEST(Chain, FromAHotKeyBlockLeavesHotKeysWorkingInTheNewScript) {
  EngineHarness h;
  set_events(h, "2 press enter\n30 press esc\n");
  h.add_file("next.scr", script("LET H = byte(" + offset(layout::hotkey_busy) + R"(, 0)
    LET W = word()" + offset(layout::hotkey_block) +
                                R"(, 0)
    SET_HOTKEY 1, { LET K = K + 1 }
    WHILE K == 0 { WAIT 1 })"));
  const ScriptRun r = h.run(script(R"(
    SET_HOTKEY 0, { CHAIN "next.scr" }
    WHILE 1 { WAIT 1 })"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('H'), 0);
  EXPECT_EQ(r.var('W'), 0);  // the old binding of confirm is gone
  EXPECT_EQ(r.var('K'), 1);
}

// CHAIN inside a called script ends the call for good and empties the call stack.
TEST(Chain, InsideACalledScriptTheCallerIsNotResumed) {
  EngineHarness h;
  h.add_file("sub.scr", script("CHAIN \"last.scr\""));
  h.add_file("last.scr", script("LET L = byte(" + offset(layout::call_depth) + ", 0) + 1"));
  const ScriptRun r = h.run(script("CALL_SCRIPT \"sub.scr\"\nLET A = 1"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('L'), 1);  // depth 0 in the chained script
  EXPECT_EQ(r.var('A'), 0);
}

// --- CALL_SCRIPT ----------------------------------------------------------------------------

// The called script shares flags and variables but not the caller's procedures or hot-key
// bindings; after the return, both are back and the caller is read again.
TEST(CallScript, TheCallerGetsItsBindingsAndProceduresBack) {
  EngineHarness h;
  h.add_file("sub.scr", script("LET R = word(" + offset(layout::hotkey_block) + R"(, 0)
    DEFPROC 1, { LET Q = 1 }
    SET_HOTKEY 1, { LET Q = 2 }
    SET_FLAGS 7, 5
    CONTINUE
    LET Z = 99)"));
  const ScriptRun r = h.run(script(R"(
    DEFPROC 1, { LET P = P + 1 }
    SET_HOTKEY 0, { LET H = 1 }
    LET V = word()" + offset(layout::hotkey_block) +
                                   R"(, 0)
    CALL_SCRIPT "sub.scr"
    CALLPROC 1
    LET B = word()" + offset(layout::hotkey_block) +
                                   R"(, 0)
    LET C = word()" + offset(layout::hotkey_block) +
                                   R"(, 1))"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('R'), 0);  // no binding inside the call
  EXPECT_EQ(r.var('P'), 1);
  EXPECT_EQ(r.var('Q'), 0);
  EXPECT_EQ(r.flag(7), 5);
  EXPECT_EQ(r.var('Z'), 0);  // a CONTINUE at the top ends the called script
  EXPECT_NE(r.var('V'), 0);
  EXPECT_EQ(r.var('B'), r.var('V'));
  EXPECT_EQ(r.var('C'), 0);
  EXPECT_EQ(r.segment.at(sb::script_name), 's');
  EXPECT_EQ(r.word(sb::loaded_size), h.files().game["start.scr"].size());
  EXPECT_EQ(r.byte(layout::call_depth), 0);
}

// Calls inside calls return each to its own caller, in order.
TEST(CallScript, NestedCallsReturnInOrder) {
  EngineHarness h;
  h.add_file("mid.scr", script(R"(
    DEFPROC 2, { LET M = M + 1 }
    LET D = byte()" + offset(layout::call_depth) +
                               R"(, 0)
    CALL_SCRIPT "leaf.scr"
    CALLPROC 2
    LET X = X * 10 + 2)"));
  h.add_file("leaf.scr",
             script("LET E = byte(" + offset(layout::call_depth) + ", 0)\nLET X = X * 10 + 3"));
  const ScriptRun r = h.run(script(R"(
    DEFPROC 2, { LET S = S + 1 }
    LET X = 1
    CALL_SCRIPT "mid.scr"
    CALLPROC 2
    LET X = X * 10 + 1)"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.var('X'), 1321);
  EXPECT_EQ(r.var('D'), 1);
  EXPECT_EQ(r.var('E'), 2);
  EXPECT_EQ(r.var('M'), 1);
  EXPECT_EQ(r.var('S'), 1);
}

// Eight callers fit on the stack; a ninth call is a script fault.
TEST(CallScript, DeeperThanEightCallsIsAScriptFault) {
  EngineHarness h;
  const ScriptRun r = h.run(script("LET N = N + 1\nCALL_SCRIPT \"start.scr\""));
  EXPECT_EQ(r.status, ExitStatus::script_fault);
  EXPECT_EQ(r.var('N'), 9);
  EXPECT_NE(r.diagnostics.find("8 deep"), std::string::npos) << r.diagnostics;
}

// The file of the caller is read again after the call: a missing one is the fatal file error.
TEST(CallScript, AMissingCalledScriptIsTheFatalFileError) {
  EngineHarness h;
  const ScriptRun r = h.run(script("CALL_SCRIPT \"nothing.scr\""));
  EXPECT_EQ(r.status, ExitStatus::file_error);
  EXPECT_NE(r.console.find("nothing.scr"), std::string::npos) << r.console;
}

// --- Hot keys -------------------------------------------------------------------------------

// Confirm counts into C, cancel into K. The main loop waits a tick per turn until tick 60.
TEST(HotKeys, WhichBlockRunsAndWhen) {
  struct Case {
    const char* what;
    const char* events;
    bool bind_confirm;
    uint16_t confirm_runs, cancel_runs;
  };
  const Case cases[] = {
      {"cancel alone", "5 press esc\n", true, 0, 1},
      {"both held: only confirm",
       "5 key esc down\n5 key enter down\n9 key enter up\n"
       "9 key esc up\n",
       true, 1, 0},
      // With confirm held and no block for it, cancel is not looked at, until confirm goes up.
      {"confirm unbound",
       "5 key esc down\n5 key enter down\n9 key enter up\n"
       "12 key esc up\n",
       false, 0, 1},
      // Pressed again while its block runs: not started inside it, nor again afterwards.
      {"busy", "5 press esc\n12 press esc\n", true, 0, 1},
      {"two presses", "5 press esc\n40 press esc\n", true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h;
    set_events(h, c.events);
    const std::string confirm = c.bind_confirm ? "SET_HOTKEY 0, { LET C = C + 1 }\n" : "";
    const ScriptRun r = h.run(script(confirm + R"(
      SET_HOTKEY 1, {
        LET K = K + 1
        LET S = byte()" + offset(layout::key_state) +
                                     R"(, 0)
        LET W = 0
        WHILE W < 10 {
          WAIT 1
          LET W = W + 1
        }
      }
      WHILE T < 60 {
        WAIT 1
        LET T = T + 1
      })"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('C'), c.confirm_runs);
    EXPECT_EQ(r.var('K'), c.cancel_runs);
    // A block starts only once both inputs are released.
    if (c.cancel_runs > 0) {
      EXPECT_EQ(r.var('S') & 0x30, 0);  // the key_state bits of confirm and cancel
    }
  }
}

TEST(HotKeys, SetHotkeyBindsRemovesAndIgnoresOtherInputs) {
  EngineHarness h;
  const uint16_t binding = layout::hotkey_block;
  const ScriptRun r = h.run(script(R"(
    SET_HOTKEY 1, { LET A = 1 }
    LET B = word()" + offset(binding) +
                                   R"(, 1)
    SET_HOTKEY 1, 0
    LET C = word()" + offset(binding) +
                                   R"(, 1)
    SET_HOTKEY 2, { LET A = 2 }
    SET_HOTKEY 0xFFFF, 7
    LET D = word()" + offset(binding) +
                                   R"(, 2)
    LET E = word()" + offset(binding) +
                                   R"(, 0))"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_NE(r.var('B'), 0);
  EXPECT_EQ(r.var('C'), 0);
  EXPECT_EQ(r.var('D'), 0);  // hotkey_busy and what follows it are left alone
  EXPECT_EQ(r.var('E'), 0);
}

// --- QUERY ----------------------------------------------------------------------------------

TEST(Query, OneGivesTheOptionFlagEveryOtherNumberItself) {
  struct Case {
    const char* tail;
    uint16_t one;
  };
  for (const Case& c : {Case{" start.scr H", 255}, Case{" start.scr E", 255}, Case{" start.scr", 0},
                        Case{" start.scr X", 0}}) {
    SCOPED_TRACE(c.tail);
    EngineHarness h;
    h.options.command_tail = c.tail;
    const ScriptRun r =
        h.run(script("QUERY 1\nLET A = S\nQUERY 7\nLET B = S\nQUERY 0\nLET C = S\nQUERY 300"));
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.one);
    EXPECT_EQ(r.var('B'), 7);
    EXPECT_EQ(r.var('C'), 0);
    EXPECT_EQ(r.var('S'), 300);
  }
}

}  // namespace
}  // namespace velmo::test
