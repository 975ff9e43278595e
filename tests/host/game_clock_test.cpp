#include "host/game_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/event_schedule.h"
#include "host/headless/headless_host.h"
#include "host/sdl/recorder.h"
#include "recording_machine.h"

namespace velmo::host {
namespace {

constexpr uint64_t floor_turns = 4;

ClockOptions live_options() {
  return ClockOptions{.turns_per_tick = floor_turns,
                      .look_turns = 1 << 20,
                      .max_ticks = std::nullopt,
                      .tick_hz = std::nullopt};
}

// A person's host as the window and the page are, without their desktop: input arrives between
// the engine's steps, and the clock does the rest.
class LiveHost final : public Host {
 public:
  LiveHost() { clock.set_gate(gate); }
  HostRequest poll(Machine& machine) override {
    if (clock.take_poll(gate) == GameClock::PollDue::tick) return clock.tick(machine, gate);
    return HostRequest::none;
  }
  HostRequest wait(Machine& machine) override { return clock.tick(machine, gate); }
  HostRequest wait_for_key(Machine& /*machine*/) override { return HostRequest::none; }
  void console_write(std::string_view /*text*/) override {}
  GameClock clock{live_options()};
};

// One step of a game as the engine runs it: some turns (polled as the PC polls, through the
// gate) or a wait point, with the input the person gives just before.
struct Step {
  std::vector<LiveInput> given;
  int turns = 0;  // 0: a wait point
};

void run(Host& host, Machine& machine, const std::vector<Step>& steps, GameClock* live) {
  for (const Step& step : steps) {
    if (live != nullptr) {
      for (const LiveInput& input : step.given) live->arrived(input);
    }
    if (step.turns == 0) {
      host.wait(machine);
      continue;
    }
    for (int i = 0; i < step.turns; ++i) {
      if (++host.gate.turns >= host.gate.poll_from) host.poll(machine);
    }
  }
}

TEST(GameClock, AWindowSessionsRecordingReplaysHeadlessToTheSameMachineCalls) {
  const std::vector<Step> steps = {
      {{KeyBytes{{0x1E}}}, 2},
      {{KeyBytes{{0x9E}}}, 0},
      // Two moves in one tick merge; a quick click comes with them.
      {{MouseMove{10, 10}, MouseMove{20, 20}, ButtonChange{MouseButton::left, true},
        ButtonChange{MouseButton::left, false}},
       9},  // the floor's ticks deliver it
      {{}, 0},
      // Back where it was: no move for the game.
      {{MouseMove{20, 20}, MouseMove{30, 5}}, 0},
      {{ButtonChange{MouseButton::right, true}, KeyBytes{{0xE0, 0x48}}}, 3},
      {{ButtonChange{MouseButton::right, false}, KeyBytes{{0xE0, 0xC8}}}, 0},
      {{}, 5},
  };

  Log live_log;
  RecordingMachine live_machine(live_log);
  LiveHost live;
  std::ostringstream recording;
  sdl::Recorder recorder(recording, "test.scr");
  live.clock.attach_log(&recorder);
  run(live, live_machine, steps, &live.clock);

  Log replay_log;
  RecordingMachine replay_machine(replay_log);
  std::istringstream in(recording.str());
  std::ostringstream console;
  HeadlessHost replay(parse_events(in, "rec.events"), std::nullopt, console);
  replay.set_turns_per_tick(floor_turns);
  run(replay, replay_machine, steps, nullptr);

  EXPECT_EQ(replay_log, live_log) << recording.str();
  EXPECT_EQ(replay.clock(), live.clock.ticks());
  // What the game was given, tick by tick: the merged move, each quick click held down for a
  // tick (one ended by the floor's tick), the move back to where it was left out.
  const Log expected = {"tick",       "key 1E", "key 9E",     "tick",    "mouse 20,20",
                        "left down",  "tick",   "left up",    "tick",    "tick",
                        "mouse 30,5", "tick",   "right down", "key E0",  "key 48",
                        "key E0",     "key C8", "tick",       "right up"};
  EXPECT_EQ(live_log, expected);
}

TEST(GameClock, ThePollGateOpensAtTheFloorOrTheNextLook) {
  struct Case {
    uint64_t turns_per_tick;
    uint64_t look_turns;
    uint64_t poll_from;  // after a tick at turn 10
    GameClock::PollDue at_poll_from;
  };
  const Case cases[] = {
      {4, 100, 14, GameClock::PollDue::tick},
      {0, 100, 110, GameClock::PollDue::look},
      {0, 0, UINT64_MAX, GameClock::PollDue::nothing},
  };
  for (const Case& c : cases) {
    Log log;
    RecordingMachine machine(log);
    GameClock clock(ClockOptions{.turns_per_tick = c.turns_per_tick,
                                 .look_turns = c.look_turns,
                                 .max_ticks = std::nullopt,
                                 .tick_hz = std::nullopt});
    PollGate gate{.turns = 10, .poll_from = 0};
    clock.tick(machine, gate);
    EXPECT_EQ(gate.poll_from, c.poll_from) << c.turns_per_tick << " " << c.look_turns;
    // Input that has arrived waits for the next tick rather than opening the gate.
    clock.arrived(KeyBytes{{0x1E}});
    gate.turns = c.poll_from - 1;
    EXPECT_EQ(clock.take_poll(gate), GameClock::PollDue::nothing);
    EXPECT_EQ(gate.poll_from, c.poll_from);
    if (c.poll_from == UINT64_MAX) continue;
    gate.turns = c.poll_from;
    EXPECT_EQ(clock.take_poll(gate), c.at_poll_from);
    // A look moves the next one on; a tick of the floor is the host's to take.
    const uint64_t next =
        c.at_poll_from == GameClock::PollDue::look ? c.poll_from + c.look_turns : c.poll_from;
    EXPECT_EQ(gate.poll_from, next);
  }
}

TEST(GameClock, APauseDeliversWhatArrivedWithoutATickOrTheRecording) {
  Log log;
  RecordingMachine machine(log);
  GameClock clock(live_options());
  std::ostringstream recording;
  sdl::Recorder recorder(recording, "test.scr");
  clock.attach_log(&recorder);
  const std::string heading = recording.str();

  clock.arrived(MouseMove{3, 4});
  clock.arrived(ButtonChange{MouseButton::left, true});
  EXPECT_FALSE(clock.deliver_untimed(machine));
  clock.arrived(KeyBytes{{0x1C}});
  EXPECT_TRUE(clock.deliver_untimed(machine));
  EXPECT_EQ(log, (Log{"mouse 3,4", "left down", "key 1C"}));
  EXPECT_EQ(clock.ticks(), 0u);
  EXPECT_EQ(recording.str(), heading);
  // Nothing is left for the next tick.
  log.clear();
  PollGate gate;
  clock.tick(machine, gate);
  EXPECT_EQ(log, (Log{"tick"}));
}

// Whether an event is due is one compare with the tick of the first one waiting, which every
// change of the queue keeps: an input taken out early, one put in front.
TEST(GameClock, DeliversEachEventAfterItsTickWhicheverWayItWasQueued) {
  Log log;
  RecordingMachine machine(log);
  GameClock clock(live_options());
  PollGate gate;
  clock.schedule({1, KeyBytes{{0x01}}});
  clock.schedule({5, KeyBytes{{0x05}}});
  EXPECT_TRUE(clock.deliver_untimed(machine));
  clock.tick(machine, gate);
  clock.schedule_first({3, KeyBytes{{0x03}}});
  for (int i = 0; i < 4; ++i) clock.tick(machine, gate);
  EXPECT_EQ(log, (Log{"key 01", "tick", "tick", "tick", "key 03", "tick", "tick", "key 05"}));
}

// A snapshot or rewind point waits for its tick to begin; the key behind it ends the pause now.
TEST(GameClock, APauseDeliversTheInputBehindWhatWaitsForItsTick) {
  Log log;
  RecordingMachine machine(log);
  GameClock clock(live_options());
  struct Points final : DumpWriter {
    Log& log;
    explicit Points(Log& l) : log(l) {}
    void dump_state(const std::filesystem::path&) override {}
    void screenshot(const std::filesystem::path&) override {}
    bool snapshot(const std::filesystem::path& file, uint64_t tick) override {
      log.push_back(file.string() + " at " + std::to_string(tick));
      return true;
    }
    bool rewind_point(uint64_t tick) override {
      log.push_back("point " + std::to_string(tick));
      return true;
    }
  } points(log);
  clock.attach_dumps(&points);
  clock.schedule({0, RewindPoint{}});
  clock.arrived(KeyBytes{{0x1C}});
  clock.schedule_first({1, TakeSnapshot{"s.snap"}});
  EXPECT_TRUE(clock.deliver_untimed(machine));
  EXPECT_EQ(log, (Log{"key 1C"}));
  log.clear();
  PollGate gate;
  clock.poll(machine, gate);
  clock.tick(machine, gate);
  EXPECT_EQ(log, (Log{"point 0", "tick", "s.snap at 1"}));
}

// The music's sound hears of each tick once the machine has had it (the driver has sent the
// tick's messages) and before the tick's input, on the headless host as on a live one.
TEST(GameClock, TellsItsTickObserverAfterTheMachinesTick) {
  struct Observer final : TickObserver {
    explicit Observer(Log& l) : log(l) {}
    void ticked() override { log.push_back("observed"); }
    Log& log;
  };
  Log log;
  RecordingMachine machine(log);
  Observer observer(log);
  LiveHost live;
  live.clock.attach_ticks(&observer);
  run(live, machine, {{{KeyBytes{{0x1E}}}, 0}, {{}, 0}}, &live.clock);
  const Log expected = {"tick", "observed", "key 1E", "tick", "observed"};
  EXPECT_EQ(log, expected);

  Log headless_log;
  RecordingMachine headless_machine(headless_log);
  Observer headless_observer(headless_log);
  HeadlessHost headless({}, std::nullopt, std::cout);
  headless.attach_ticks(&headless_observer);
  headless.wait(headless_machine);
  headless.attach_ticks(nullptr);
  headless.wait(headless_machine);
  EXPECT_EQ(headless_log, (Log{"tick", "observed", "tick"}));
}

}  // namespace
}  // namespace velmo::host
