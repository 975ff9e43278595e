#include "host/headless/headless_host.h"

#include "recording_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::host {
namespace {

class RecordingDumps : public DumpWriter {
 public:
  explicit RecordingDumps(Log& log) : log_(log) {}
  void dump_state(const std::filesystem::path& file) override {
    log_.push_back("dump-state " + file.string());
  }
  void screenshot(const std::filesystem::path& file) override {
    log_.push_back("screenshot " + file.string());
  }
  bool snapshot(const std::filesystem::path& file, uint64_t tick) override {
    log_.push_back("snapshot " + file.string() + " at " + std::to_string(tick));
    return at_wait;
  }
  bool rewind_point(uint64_t tick) override {
    log_.push_back("rewind point " + std::to_string(tick));
    return at_wait;
  }
  // Whether the machine stands where a snapshot can be taken.
  bool at_wait = true;

 private:
  Log& log_;
};

EventSchedule schedule(const std::string& text) {
  std::istringstream in(text);
  return parse_events(in, "test.events");
}

// Returns what the log gained since the last call.
Log take(Log& log) {
  Log taken;
  taken.swap(log);
  return taken;
}

struct HeadlessHostTest : testing::Test {
  Log log;
  RecordingMachine machine{log};
  RecordingDumps dumps{log};
  std::ostringstream console;
};

TEST_F(HeadlessHostTest, DeliversAnEventAtTheFirstPollAfterTheClockReachesItsTick) {
  HeadlessHost host(schedule("0 mouse 10 20\n"
                             "2 press kpenter\n"
                             "2 button left down\n"),
                    std::nullopt, console);
  host.attach_dumps(&dumps);
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"mouse 10,20"}));
  // Polling takes no time and delivers nothing twice.
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(host.clock(), 0u);
  EXPECT_EQ(take(log), Log{});

  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(host.clock(), 1u);
  EXPECT_EQ(take(log), Log{"tick"});
  // The tick is raised before the events that became due with it.
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"tick", "key E0", "key 1C", "left down"}));
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"tick", "tick", "key E0", "key 9C"}));
  EXPECT_EQ(host.clock(), 4u);
}

// The game reads the buttons at its polls: a button released in the tick it was pressed (a
// tap) stays down until the next tick is in, so the game sees it down at least once.
TEST_F(HeadlessHostTest, AButtonReleasedInTheTickOfItsPressComesUpAfterTheNextTick) {
  struct Case {
    const char* name;
    const char* events;
    Log want;  // after one poll and three waits
  };
  const Case cases[] = {
      {"a tap",
       "1 button left down\n1 button left up\n",
       {"tick", "left down", "tick", "left up", "tick"}},
      {"a tap before the first tick",
       "0 button right down\n0 button right up\n",
       {"right down", "tick", "right up", "tick", "tick"}},
      {"both buttons tapped",
       "1 button left down\n1 button right down\n1 button left up\n1 button right up\n",
       {"tick", "left down", "right down", "tick", "left up", "right up", "tick"}},
      {"one tap a tick",
       "1 button left down\n1 button left up\n2 button left down\n2 button left up\n",
       {"tick", "left down", "tick", "left up", "left down", "tick", "left up"}},
      {"pressed again in the tick",
       "1 button left down\n1 button left up\n1 button left down\n2 button left up\n",
       {"tick", "left down", "left down", "tick", "left up", "tick"}},
      {"a press held over a tick",
       "1 button left down\n2 button left up\n",
       {"tick", "left down", "tick", "left up", "tick"}},
      {"a click", "1 click left\n", {"tick", "left down", "tick", "tick", "left up"}},
      {"a release in the tick of the other button's press",
       "1 button left down\n2 button right down\n2 button left up\n",
       {"tick", "left down", "tick", "right down", "left up", "tick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost host(schedule(c.events), std::nullopt, console);
    host.poll(machine);
    for (int i = 0; i < 3; ++i) host.wait(machine);
    EXPECT_EQ(take(log), c.want);
  }
}

TEST_F(HeadlessHostTest, ARestartDropsAHeldRelease) {
  HeadlessHost host(schedule("1 button left down\n1 button left up\n"), 1, console);
  host.wait(machine);
  EXPECT_EQ(take(log), (Log{"tick", "left down"}));
  host.restart();
  host.wait(machine);
  // The held release is the old run's: the new one has only its own tap, held as before.
  EXPECT_EQ(take(log), (Log{"tick", "left down"}));
}

TEST_F(HeadlessHostTest, WaitStopsAtTheTickLimitWithoutAdvancing) {
  HeadlessHost host(schedule("2 key esc down\n3 key esc up\n"), 2, console);
  host.attach_dumps(&dumps);
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"tick", "tick", "key 01"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host.wait(machine), HostRequest::limit);
    EXPECT_EQ(host.clock(), 2u);
  }
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(take(log), Log{});
}

TEST_F(HeadlessHostTest, ALimitOfZeroAllowsNoTickAtAll) {
  HeadlessHost host(schedule("0 mouse 1 1\n"), 0, console);
  host.attach_dumps(&dumps);
  EXPECT_EQ(host.wait(machine), HostRequest::limit);
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(take(log), Log{"mouse 1,1"});
}

TEST_F(HeadlessHostTest, QuitReturnsAtOnceAndLeavesLaterEventsQueued) {
  HeadlessHost host(schedule("1 mouse 1 1\n"
                             "1 quit\n"
                             "1 mouse 2 2\n"
                             "2 mouse 3 3\n"),
                    std::nullopt, console);
  host.attach_dumps(&dumps);
  EXPECT_EQ(host.wait(machine), HostRequest::quit);
  EXPECT_EQ(take(log), (Log{"tick", "mouse 1,1"}));
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(take(log), Log{"mouse 2,2"});
  EXPECT_EQ(host.wait(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"tick", "mouse 3,3"}));
}

TEST_F(HeadlessHostTest, DumpsGoToTheWriterInScheduleOrder) {
  HeadlessHost host(schedule("0 screenshot a.png\n"
                             "0 key 1 down\n"
                             "0 dump-state out/state.bin\n"
                             "1 screenshot b.png\n"),
                    std::nullopt, console);
  host.attach_dumps(&dumps);
  host.poll(machine);
  host.wait(machine);
  EXPECT_EQ(take(log), (Log{"screenshot a.png", "key 02", "dump-state out/state.bin", "tick",
                            "screenshot b.png"}));
}

// A snapshot is taken as its tick begins, before the input of that tick, wherever its line is.
TEST_F(HeadlessHostTest, ASnapshotGoesFirstInItsTick) {
  HeadlessHost host(schedule("1 key 1 down\n"
                             "1 snapshot s.snap\n"
                             "1 screenshot b.png\n"),
                    std::nullopt, console);
  host.attach_dumps(&dumps);
  host.wait(machine);
  EXPECT_EQ(take(log), (Log{"tick", "snapshot s.snap at 1", "key 02", "screenshot b.png"}));
}

// A snapshot or rewind point the machine cannot take where it stands (a tick at a busy loop's
// poll) is asked for again as the next tick begins, before that tick's input.
TEST_F(HeadlessHostTest, ASnapshotTheMachineCannotTakeGoesToTheNextTick) {
  EventSchedule events = schedule("1 snapshot s.snap\n2 key 1 down\n");
  events.push_back({1, RewindPoint{}});
  HeadlessHost host(events, std::nullopt, console);
  host.attach_dumps(&dumps);
  dumps.at_wait = false;
  host.wait(machine);
  EXPECT_EQ(take(log), (Log{"tick", "snapshot s.snap at 1", "rewind point 1"}));
  dumps.at_wait = true;
  host.wait(machine);
  EXPECT_EQ(take(log), (Log{"tick", "snapshot s.snap at 2", "rewind point 2", "key 02"}));
}

TEST_F(HeadlessHostTest, ARestartedHostReplaysItsScheduleFromTickZero) {
  HeadlessHost host(schedule("0 mouse 1 1\n1 key 1 down\n"), 2, console);
  host.wait(machine);
  host.wait(machine);
  EXPECT_EQ(host.wait(machine), HostRequest::limit);
  const Log first = take(log);
  host.restart();
  EXPECT_EQ(host.clock(), 0u);
  host.wait(machine);
  host.wait(machine);
  EXPECT_EQ(host.wait(machine), HostRequest::limit);
  EXPECT_EQ(take(log), first);
}

TEST_F(HeadlessHostTest, AFailingDumpIsNotRetried) {
  struct ThrowingDumps : DumpWriter {
    int calls = 0;
    void dump_state(const std::filesystem::path&) override {
      ++calls;
      throw std::runtime_error("disk full");
    }
    void screenshot(const std::filesystem::path&) override {}
    bool snapshot(const std::filesystem::path&, uint64_t) override { return true; }
    bool rewind_point(uint64_t) override { return true; }
  } failing;
  HeadlessHost host(schedule("0 dump-state s.bin\n0 mouse 5 5\n"), std::nullopt, console);
  host.attach_dumps(&failing);
  EXPECT_THROW(host.poll(machine), std::runtime_error);
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(failing.calls, 1);
  EXPECT_EQ(take(log), Log{"mouse 5,5"});
}

TEST_F(HeadlessHostTest, AHandBuiltScheduleIsPutInTickOrder) {
  EventSchedule events = {{3, MouseMove{3, 3}},
                          {1, MouseMove{1, 1}},
                          {3, Quit{}},
                          {1, ButtonChange{MouseButton::right, true}}};
  HeadlessHost host(events, std::nullopt, console);
  host.attach_dumps(&dumps);
  host.wait(machine);
  host.wait(machine);
  EXPECT_EQ(host.wait(machine), HostRequest::quit);
  EXPECT_EQ(take(log), (Log{"tick", "mouse 1,1", "right down", "tick", "tick", "mouse 3,3"}));
}

TEST_F(HeadlessHostTest, KeyWaitTakesNoTimeAndConsoleTextIsAppended) {
  HeadlessHost host({}, std::nullopt, console);
  host.attach_dumps(&dumps);
  EXPECT_EQ(host.wait_for_key(machine), HostRequest::none);
  EXPECT_EQ(host.clock(), 0u);
  host.console_write("File not found: ");
  host.console_write("DATA.BIN\r\n");
  EXPECT_EQ(console.str(), "File not found: DATA.BIN\r\n");
  EXPECT_EQ(take(log), Log{});
}

// The floor: a tick once `per_tick` turns have passed since the clock last moved, at the next
// poll. After each call the gate must not hold the machine back from a poll that would act.
TEST_F(HeadlessHostTest, TheClockMovesAtAPollOnceEnoughTurnsPassedWithoutATick) {
  struct Step {
    char call;  // 'p' poll, 'w' wait
    uint64_t turn;
    HostRequest result;
    uint64_t clock_after;
    uint64_t poll_from_after;
  };
  struct Case {
    const char* what;
    const char* events;
    uint64_t per_tick;
    std::optional<uint64_t> max_ticks;
    std::vector<Step> steps;
  };
  constexpr HostRequest none = HostRequest::none;
  const std::vector<Case> cases = {
      {"from the start",
       "",
       10,
       std::nullopt,
       {{'p', 9, none, 0, 10},
        {'p', 10, none, 1, 20},
        {'p', 19, none, 1, 20},
        {'p', 20, none, 2, 30}}},
      {"a wait counts as the last tick",
       "",
       10,
       std::nullopt,
       {{'p', 9, none, 0, 10},
        {'w', 9, none, 1, 19},
        {'p', 18, none, 1, 19},
        {'p', 19, none, 2, 29}}},
      {"one tick a poll however long the gap",
       "",
       10,
       std::nullopt,
       {{'p', 35, none, 1, 45}, {'p', 35, none, 1, 45}, {'p', 45, none, 2, 55}}},
      {"0 never ticks",
       "",
       0,
       std::nullopt,
       {{'p', 1'000'000, none, 0, UINT64_MAX}, {'w', 1'000'000, none, 1, UINT64_MAX}}},
      {"the tick limit holds for the floor too",
       "",
       10,
       1,
       {{'p', 10, none, 1, 20}, {'p', 20, HostRequest::limit, 1, 20}}},
      {"events left due by a quit keep the gate open",
       "0 quit\n0 mouse 1 1\n1 mouse 2 2\n",
       10,
       std::nullopt,
       {{'p', 0, HostRequest::quit, 0, 0}, {'p', 0, none, 0, 10}, {'p', 10, none, 1, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host(schedule(c.events), c.max_ticks, console);
    host.attach_dumps(&dumps);
    host.set_turns_per_tick(c.per_tick);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(std::string(1, s.call) + " at turn " + std::to_string(s.turn));
      host.gate.turns = s.turn;
      EXPECT_EQ(s.call == 'w' ? host.wait(machine) : host.poll(machine), s.result);
      EXPECT_EQ(host.clock(), s.clock_after);
      EXPECT_EQ(host.gate.poll_from, s.poll_from_after);
    }
  }
}

TEST_F(HeadlessHostTest, ATickOfTheFloorDeliversTheEventsDueWithIt) {
  HeadlessHost host(schedule("1 mouse 7 7\n"), std::nullopt, console);
  host.attach_dumps(&dumps);
  host.set_turns_per_tick(3);
  host.gate.turns = 3;
  EXPECT_EQ(host.poll(machine), HostRequest::none);
  EXPECT_EQ(take(log), (Log{"tick", "mouse 7,7"}));
}

}  // namespace
}  // namespace velmo::host
