#include "host/player/snapshot_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_machine.h"

namespace velmo::host::player {
namespace {

// The session's side: a snapshot asked for while the machine stands in a busy loop is refused
// (the clock puts it off to the next tick), as Session::snapshot does.
class BusyThenWaiting final : public DumpWriter {
 public:
  explicit BusyThenWaiting(Log& log) : log_(log) {}
  int busy_ticks = 0;
  void dump_state(const std::filesystem::path&) override {}
  void screenshot(const std::filesystem::path&) override {}
  bool snapshot(const std::filesystem::path& file, uint64_t tick) override {
    if (busy_ticks > 0) {
      --busy_ticks;
      return false;
    }
    log_.push_back("wrote " + file.string() + " at " + std::to_string(tick));
    return true;
  }
  bool rewind_point(uint64_t) override { return true; }

 private:
  Log& log_;
};

// F5's notice follows the write: a snapshot put off by two ticks is announced after the tick
// that wrote it, once, and never before.
TEST(SnapshotKeys, AnnouncesASnapshotOnlyOnceTheSessionHasWrittenIt) {
  Log log;
  RecordingMachine machine(log);
  GameClock clock(ClockOptions{.turns_per_tick = 4,
                               .look_turns = 1 << 20,
                               .max_ticks = std::nullopt,
                               .tick_hz = std::nullopt});
  BusyThenWaiting session(log);
  session.busy_ticks = 2;
  SnapshotKeys keys;
  keys.attach(&session);
  clock.attach_dumps(&keys);
  PollGate gate;
  clock.set_gate(gate);

  EXPECT_EQ(keys.ask(clock, "velmo-0001.snap"), 1u);
  std::vector<std::vector<std::filesystem::path>> announced;
  for (int tick = 1; tick <= 4; ++tick) {
    clock.tick(machine, gate);
    announced.push_back(keys.ticked(clock, 60, false));
    EXPECT_EQ(keys.pending(), tick < 3) << "tick " << tick;
  }
  using Files = std::vector<std::filesystem::path>;
  EXPECT_EQ(announced, (std::vector<Files>{{}, {}, {"velmo-0001.snap"}, {}}));
  EXPECT_EQ(log, (Log{"tick", "tick", "tick", "wrote velmo-0001.snap at 3", "tick"}));
}

}  // namespace
}  // namespace velmo::host::player
