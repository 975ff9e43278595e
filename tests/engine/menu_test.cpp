// Choice menus: the item list that MENU_ITEMS counts and copies into slots, and the input loop
// of MENU_LOOP with its procedures, the event mask and the release waits.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layout.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/engine_harness.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
using engine::ExitStatus;

ScriptRun run_source(const std::string& source, std::string_view events = "") {
  EngineHarness h;
  std::istringstream in{std::string(events)};
  h.options.events = host::parse_events(in, "menu.events");
  h.options.max_ticks = 2000;
  const ScriptRun r = h.run(assemble_script(source));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r;
}

uint16_t proc_entry(const ScriptRun& r, int n) {
  return r.word(static_cast<uint16_t>(layout::proc_table + 2 * n));
}

// A slot as the tests write it: "-" for an empty slot, "#" for one the fill left alone (the
// tests set every slot to EEEEh first), else the item's one-letter text and its ordinal; an
// empty text shows as ".".
std::string slot_view(const ScriptRun& r, uint16_t table, int i) {
  const auto at = static_cast<uint16_t>(table + 4 * i);
  const uint16_t text = r.word(at);
  const uint16_t ordinal = r.word(static_cast<uint16_t>(at + 2));
  if (text == 0 && ordinal == 0) return "-";
  if (text == 0xEEEE && ordinal == 0xEEEE) return "#";
  std::string letter = "?";
  const uint8_t b = r.byte(text);
  if (b == 0x06)
    letter = std::string(1, static_cast<char>(r.byte(static_cast<uint16_t>(text + 1))));
  if (b == 0x00 || b == 0x02) letter = ".";
  return letter + std::to_string(ordinal);
}

std::string slots_view(const ScriptRun& r, uint16_t table, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + slot_view(r, table, i);
  return out;
}

// The procedure on entry counts the list, then fills the slots (any argument but 1 fills) and
// ends the loop.
std::string count_and_fill(std::string_view list, int skip, int slots) {
  return std::string(R"(.code
    LET T = menu_slot_table
    WORD_STORE T[0] = 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE
    WORD_STORE T[8] = 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE
    WORD_STORE T[16] = 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE
    DEFPROC 38, {
      MENU_ITEMS 1
      LET menu_skip = )") +
         std::to_string(skip) + R"(
      LET menu_slots = )" +
         std::to_string(slots) + R"(
      MENU_ITEMS 2
      LET menu_running = 0
    }
    MENU_LOOP items { )" +
         std::string(list) + R"( }
    END
  )";
}

TEST(MenuItems, CountsShownItemsAndFillsOnePageOfSlots) {
  struct Case {
    const char* name;
    const char* list;
    int skip;
    int slots;
    uint16_t count;
    const char* slots_after;  // all eleven slots of the engine's table
  };
  const char* five_third_hidden = R"("a" | "b" | [0] "c" | "d" | "e")";
  const Case cases[] = {
      {"third hidden, no skip", five_third_hidden, 0, 3, 4, "a1 b2 d4 # # # # # # # #"},
      {"third hidden, skip 2", five_third_hidden, 2, 3, 4, "d4 e5 - # # # # # # # #"},
      {"skip past every item", five_third_hidden, 4, 2, 4, "- - # # # # # # # # #"},
      {"fewer slots than items", five_third_hidden, 0, 2, 4, "a1 b2 # # # # # # # # #"},
      // Only the low eight bits of a condition count: 256 hides, 257 shows, 255 ends the list.
      {"condition bytes", R"("a" | [256] "b" | [257] "c" | [255] "d" | "e")", 0, 4, 2,
       "a1 c3 - - # # # # # # #"},
      {"comparisons", R"([1 == 2] "a" | [1 < 2] "b")", 0, 2, 1, "b2 - # # # # # # # # #"},
      {"a hidden first item", R"([0] "a" | "b")", 0, 1, 1, "b2 # # # # # # # # # #"},
      {"an empty list is one empty item", "", 0, 2, 1, ".1 - # # # # # # # # #"},
      {"empty items between others", R"("a" | | "c")", 0, 3, 3, "a1 .2 c3 # # # # # # # #"},
      // No slot to fill: the table is left as it was (counting down from 0 would fill 256).
      {"no slots", five_third_hidden, 0, 0, 4, "# # # # # # # # # # #"},
      {"every slot of the table", R"("a"|"b"|"c"|"d"|"e"|"f"|"g"|"h"|"i"|"j"|"k"|"l")", 0, 11, 12,
       "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10 k11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_source(count_and_fill(c.list, c.skip, c.slots));
    EXPECT_EQ(r.word(layout::sb::menu_count), c.count);
    EXPECT_EQ(slots_view(r, layout::menu_slot_table, 11), c.slots_after);
  }
}

// A slot's text offset is where TEXT_AT would start: the text after the condition, ending on
// the separator.
TEST(MenuItems, TextOffsetsLeadToTheItemTexts) {
  const ScriptRun r = run_source(count_and_fill(R"([A + 1] "xy" | "z")", 0, 2));
  const uint16_t list = proc_entry(r, 40);
  ASSERT_EQ(r.byte(list), 0x01);
  const uint16_t first = r.word(layout::menu_slot_table);
  const uint16_t second = r.word(layout::menu_slot_table + 4);
  EXPECT_GT(first, list + 2);  // past the 0x0F and the condition
  EXPECT_EQ(Bytes(r.segment.begin() + first, r.segment.begin() + first + 5),
            (Bytes{0x06, 'x', 'y', 0x06, 0x02}));
  EXPECT_EQ(second, first + 5);
  EXPECT_EQ(Bytes(r.segment.begin() + second, r.segment.begin() + second + 4),
            (Bytes{0x06, 'z', 0x06, 0x00}));
}

// A script may point menu_table at a table of its own, larger than the engine's; exactly
// menu_slots slots are cleared there and the engine's table is not touched.
TEST(MenuItems, FillsATableOfTheScriptsOwn) {
  const ScriptRun r = run_source(R"(
    big:
    .fill 64, 0xEE
    .code
    DEFPROC 38, {
      LET menu_table = big
      LET menu_slots = 14
      MENU_ITEMS 0
      LET menu_running = 0
    }
    MENU_LOOP items { "a"|"b"|"c"|"d"|"e"|"f"|"g"|"h"|"i"|"j"|"k"|"l"|"m" }
    END
  )");
  const uint16_t big = code_start();  // the label stands first after the header
  ASSERT_EQ(r.word(layout::sb::menu_table), big);
  EXPECT_EQ(slots_view(r, big, 16), "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10 k11 l12 m13 - # #");
  for (int i = 0; i < 44; ++i) EXPECT_EQ(r.byte(layout::menu_slot_table + i), 0) << i;
}

TEST(MenuLoop, TheListComesFromABlockOrAProcedureEntry) {
  struct Case {
    const char* name;
    const char* loop;
    uint16_t count;
  };
  const Case cases[] = {
      {"block", R"(MENU_LOOP items { "a" | "b" })", 2},
      {"entry 41", "MENU_LOOP 41", 3},
      {"entry 40 as it is", "MENU_LOOP 40", 1},
      // Past the table there is no entry: the list stays as it was.
      {"entry 60", "MENU_LOOP 60", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_source(std::string(R"(.code
      DEFPROC 40, items { "one" }
      DEFPROC 41, items { "x" | "y" | "z" }
      DEFPROC 38, {
        MENU_ITEMS 1
        LET menu_running = 0
      }
      )") + c.loop + R"(
      END
    )");
    EXPECT_EQ(r.word(layout::sb::menu_count), c.count);
    EXPECT_EQ(r.byte(proc_entry(r, 40)), 0x01);
  }
}

// Procedure 38 runs once, before the first pass; when it ends the loop, procedure 39 never
// runs. Entries that were never defined run nothing.
TEST(MenuLoop, EntryProcedureRunsOnceAndMayEndTheLoop) {
  const ScriptRun ended = run_source(R"(.code
    DEFPROC 38, {
      LET A = A + 1
      LET menu_running = 0
    }
    DEFPROC 39, { LET B = B + 1 }
    MENU_LOOP items { "a" }
    LET Z = 1
    END
  )");
  EXPECT_EQ(ended.var('A'), 1);
  EXPECT_EQ(ended.var('B'), 0);
  EXPECT_EQ(ended.var('Z'), 1);

  // Passes run procedure 39 until it ends the loop; no entry procedure is defined.
  const ScriptRun passes = run_source(R"(.code
    DEFPROC 39, {
      LET B = B + 1
      IF B == 7 { LET menu_running = 0 }
    }
    MENU_LOOP items { "a" }
    LET T = word(tick_a, 0)
    END
  )");
  EXPECT_EQ(passes.var('B'), 7);
  EXPECT_EQ(passes.var('T'), 8);  // each pass is one tick of the clock, the last one too
}

// Procedures of the six inputs count their runs in C to H; each ends the loop once it has run
// `runs` times. T is the tick at which the loop ended.
std::string input_script(int mask, int runs) {
  std::string s = ".code\n  LET M = event_mask\n  BYTE_STORE M[0] = " + std::to_string(mask) + "\n";
  const char letters[] = "CDEFGH";
  for (int i = 0; i < 6; ++i) {
    const std::string v(1, letters[i]);
    s += "  DEFPROC " + std::to_string(32 + i) + ", {\n    LET " + v + " = " + v + " + 1\n    IF " +
         v + " == " + std::to_string(runs) + " { LET menu_running = 0 }\n  }\n";
  }
  s += "  DEFPROC 39, { LET B = B + 1 }\n  MENU_LOOP items { \"a\" }\n"
       "  LET T = word(tick_a, 0)\n  END\n";
  return s;
}

std::string counts(const ScriptRun& r) {
  std::string out;
  for (char v : std::string("CDEFGH")) out += std::to_string(r.var(v));
  return out;
}

TEST(MenuLoop, InputsRunTheirProceduresAsTheEventMaskSays) {
  struct Case {
    const char* name;
    int mask;
    int runs;
    const char* events;
    const char* counts;  // runs of the confirm, cancel, up, down, left, right procedures
    uint16_t ends_at_or_after;
    uint16_t ends_before;
  };
  const Case cases[] = {
      {"up", 0x7E, 1, "5 key up down\n9 key up up", "001000", 9, 12},
      {"cancel", 0x7E, 1, "5 key esc down\n9 key esc up", "010000", 9, 12},
      {"left", 0x7E, 1, "5 key left down\n9 key left up", "000010", 9, 12},
      {"right", 0x7E, 1, "5 key right down\n9 key right up", "000001", 9, 12},
      {"the mouse's right button cancels", 0x7E, 1, "5 button right down\n9 button right up",
       "010000", 9, 12},
      // Ending the loop waits for the release first.
      {"confirm ends only after release", 0x7E, 1, "5 key enter down\n40 key enter up", "100000",
       40, 43},
      {"only confirm is watched", 0x02, 1,
       "3 key down down\n4 key esc down\n5 key right down\n20 key enter down\n25 key enter up",
       "100000", 25, 28},
      // Held, the confirm procedure runs on each pass: five runs in five passes.
      {"confirm repeats while held", 0x03, 5, "5 key enter down", "500000", 9, 12},
      {"confirm and down together: confirm only", 0x7E, 1,
       "5 key enter down\n5 key down down\n30 key enter up\n60 key down up", "100000", 30, 33},
      {"the first in order wins: down before right", 0x7E, 1,
       "5 key right down\n5 key down down\n30 key down up", "000100", 30, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun r = run_source(input_script(c.mask, c.runs), c.events);
    EXPECT_EQ(counts(r), c.counts);
    EXPECT_GE(r.var('T'), c.ends_at_or_after);
    EXPECT_LT(r.var('T'), c.ends_before);
  }
}

// An input whose procedure was never defined runs nothing, but its release is waited for like
// any other: right, pressed while down is held, is seen only once down is released.
TEST(MenuLoop, AnUndefinedInputProcedureStillWaitsForRelease) {
  const ScriptRun r = run_source(R"(.code
    DEFPROC 37, {
      LET R = word(tick_a, 0)
      LET menu_running = 0
    }
    MENU_LOOP items { "a" }
    END
  )",
                                 "3 key down down\n10 key right down\n30 key down up\n"
                                 "40 key right up");
  EXPECT_GE(r.var('R'), 30);
  EXPECT_LT(r.var('R'), 33);
}

// A hot-key block bound to confirm sees the press in the statements of procedure 39, before the
// loop polls it; the loop finds confirm released afterwards.
TEST(MenuLoop, AHotKeyBlockTakesThePressInsideAProcedure) {
  // Bound by hand: the block's offset in the engine's binding of confirm.
  const auto script = [](std::string_view first) {
    return R"(
      hot:
      {
        LET H = H + 1
        LET menu_running = 0
      }
      .code
      LET K = )" +
           std::to_string(layout::hotkey_block) + R"(
      WORD_STORE K[0] = hot
      )" + std::string(first) +
           R"(
      DEFPROC 39, { LET B = B + 1 }
      DEFPROC 32, {
        LET C = C + 1
        LET menu_running = 0
      }
      MENU_LOOP items { "a" }
      END
    )";
  };
  const ScriptRun on = run_source(script(""), "5 press enter");
  EXPECT_EQ(on.var('H'), 1);
  EXPECT_EQ(on.var('C'), 0);

  // With hot-key blocks off the loop takes the press itself. The word holds event_mask too.
  const ScriptRun off = run_source(script("LET mode_flags = 0x7E04"), "5 press enter");
  EXPECT_EQ(off.var('H'), 0);
  EXPECT_EQ(off.var('C'), 1);
}

// Only the release wait after the right procedure runs the idle step. Animations step every 16
// ticks here; a held input keeps the loop in its release wait for 32 ticks. Without the idle
// step in that wait, tick_b is past its period when the loop goes on and the next idle step
// resets it; with it, tick_b was reset during the wait and still counts.
TEST(MenuLoop, OnlyTheWaitAfterRightRunsTheIdleStep) {
  struct Case {
    const char* key;
    bool idle;
  };
  const Case cases[] = {{"enter", false}, {"esc", false},  {"up", false},
                        {"down", false},  {"left", false}, {"right", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string key = c.key;
    const ScriptRun r = run_source(R"(.code
      LET P = anim_period
      WORD_STORE P[0] = 16
      DEFPROC 32, { LET menu_running = 0 }
      DEFPROC 33, { LET menu_running = 0 }
      DEFPROC 34, { LET menu_running = 0 }
      DEFPROC 35, { LET menu_running = 0 }
      DEFPROC 36, { LET menu_running = 0 }
      DEFPROC 37, { LET menu_running = 0 }
      MENU_LOOP items { "a" }
      LET B = word(tick_b, 0)
      LET T = word(tick_a, 0)
      END
    )",
                                   "5 key " + key + " down\n37 key " + key + " up\n");
    EXPECT_GE(r.var('T'), 37);  // the wait lasted until the release
    if (c.idle) {
      EXPECT_GT(r.var('B'), 0);
      EXPECT_LT(r.var('B'), 16);
    } else {
      EXPECT_EQ(r.var('B'), 0);
    }
  }
}

}  // namespace
}  // namespace velmo::test
