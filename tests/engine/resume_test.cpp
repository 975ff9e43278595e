// A load goes on from the interpreter's place: for each kind of level the demo's routes never
// stand in at a wait, a snapshot at every tick of a small script, loaded in a new session by
// state and place, ends as the run that took it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/snapshot_file.h"
#include "engine/place.h"
#include "host/headless/event_schedule.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/snapshot_place.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

using engine::PlaceKind;

struct Case {
  const char* what;
  std::string source;  // a script's .code, and what goes before it
  std::string events;
  // A level that some point stands in.
  std::function<bool(const engine::Place&)> stands;
};

// A level of `kind`, whose field `field` is `value` where it tells more (a phase).
std::function<bool(const engine::Place&)> level(PlaceKind kind,
                                                uint16_t engine::Place::*field = nullptr,
                                                uint16_t value = 0) {
  return [=](const engine::Place& p) {
    return p.kind == kind && (field == nullptr || p.*field == value);
  };
}

host::EventSchedule events_of(const std::string& text, const TempDir& work, uint64_t ticks) {
  std::istringstream in(text);
  host::EventSchedule events = host::parse_events(in, "resume.events");
  for (uint64_t t = 0; t < ticks; ++t)
    events.push_back({t, host::TakeSnapshot{work / ("at" + std::to_string(t) + ".snap")}});
  host::sort_schedule(events);
  return events;
}

ScriptRun run_case(const Case& c, const host::EventSchedule& events,
                   std::shared_ptr<const app::Snapshot> from = nullptr) {
  EngineHarness h;
  h.options.events = events;
  h.options.max_ticks = 400;
  h.options.start_snapshot = std::move(from);
  return h.run(assemble_script(c.source + "\nEND\n"));
}

TEST(Resume, EveryWaitOfTheLevelsGoesOnAsTheRunThatTookIt) {
  const std::string anim =
      "anim_data:\n.anim {\ncel copy src=1 dst=1 x1=0 y1=1 x2=0 y2=399 to_x=0 to_y=0\n"
      "program four { LOOP_A 4\n CEL 0\n NEXT_A\n END\n }\n}\n";
  const std::vector<Case> cases = {
      {"WAIT for a key, pressed and released",
       ".code\nLET A = 1\nWAIT\nLET B = A + 1\nWAIT\nLET C = B + 1",
       "4 press enter\n9 press enter\n", level(PlaceKind::key_wait, &engine::Place::b, 1)},
      {"WAIT_CLEAR and its animation", ".code\nLET A = 1\nWAIT_CLEAR 4\nLET B = 2",
       "6 press enter\n", level(PlaceKind::wait_clear)},
      {"PLAY of an animation",
       anim + ".code\nLET anim_base = anim_data\nANIM 0, 3, 0\nANIM 4, 3\n"
              "LET A = word(tick_a, 0)",
       "", level(PlaceKind::play)},
      {"a hot-key block that waits",
       ".code\nSET_HOTKEY 0, { LET K = K + 1\nWAIT 12\nLET K = K + 10 }\n"
       "WHILE K < 22 { WAIT 1 }",
       "3 press enter\n20 press enter\n", level(PlaceKind::hotkey, &engine::Place::c, 1)},
      {"a block of its own", ".code\nLET A = 1\n{ WAIT 8\nLET A = A + 1 }\nLET B = A", "",
       level(PlaceKind::brace)},
      {"an else branch", ".code\nIF A == 1 { LET B = 1 } ELSE { WAIT 8\nLET B = 2 }\nLET C = B", "",
       level(PlaceKind::if_then, &engine::Place::b, 0)},
      {"a menu's input procedure and its release",
       ".code\nDEFPROC 32, { LET I = I + 1\nWAIT 8 }\nDEFPROC 39, { LET P = P + 1\nIF I == 2 { "
       "LET menu_running = 0 } }\nMENU_LOOP",
       "3 key enter down\n20 key enter up\n24 press enter\n",
       level(PlaceKind::menu, &engine::Place::b, engine::menu_phase::input)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir work;
    constexpr uint64_t ticks = 40;
    const ScriptRun whole = run_case(c, events_of(c.events, work, ticks));
    ASSERT_EQ(whole.status, engine::ExitStatus::ok) << whole.diagnostics;
    std::istringstream plain_text(c.events);
    const host::EventSchedule plain = host::parse_events(plain_text, "resume.events");
    bool met = false;
    for (uint64_t t = 0; t < ticks; ++t) {
      const std::filesystem::path file = work / ("at" + std::to_string(t) + ".snap");
      if (!std::filesystem::exists(file)) continue;  // the run had ended
      SCOPED_TRACE(t);
      const auto snapshot = std::make_shared<app::Snapshot>(app::read_snapshot_file(file));
      for (const engine::Place& p : snapshot_place(*snapshot)) met = met || c.stands(p);
      const ScriptRun loaded = run_case(c, plain, snapshot);
      ASSERT_EQ(loaded.status, engine::ExitStatus::ok) << loaded.diagnostics;
      EXPECT_EQ(loaded.diagnostics, whole.diagnostics);
      EXPECT_EQ(loaded.segment, whole.segment);
      EXPECT_EQ(loaded.planes, whole.planes);
    }
    EXPECT_TRUE(met) << "no point stands in the level of the case";
  }
}

// A place that does not fit the script (the records of another one) ends the run as a fault,
// never as a run that goes on somewhere.
TEST(Resume, APlaceThatDoesNotFitEndsAsAScriptFault) {
  const TempDir work;
  const Case c{"WAIT", ".code\nWAIT 20\nLET A = 1", "", level(PlaceKind::then_wait)};
  ASSERT_EQ(run_case(c, events_of("", work, 3)).status, engine::ExitStatus::ok);
  auto snapshot = std::make_shared<app::Snapshot>(app::read_snapshot_file(work / "at2.snap"));
  std::vector<engine::Place> place = snapshot_place(*snapshot);
  ASSERT_EQ(place.size(), 2u);
  // The statement's record made a menu's, whose procedure holds no wait.
  ASSERT_EQ(place[0].kind, PlaceKind::then_wait);
  place[0].kind = PlaceKind::menu;
  set_snapshot_place(*snapshot, place);
  const ScriptRun loaded = run_case(c, {}, snapshot);
  EXPECT_EQ(loaded.status, engine::ExitStatus::script_fault);
  EXPECT_NE(loaded.diagnostics.find("the snapshot's"), std::string::npos) << loaded.diagnostics;
}

}  // namespace
}  // namespace velmo::test
