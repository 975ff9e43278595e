#pragma once
// What the snapshot keys of a player (F5, F9, Backspace) leave for the run, the same in the
// window and the page: the snapshots to announce once written, and the load or the step back
// asked for.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "host/dump_writer.h"
#include "host/game_clock.h"

namespace velmo::host::player {

// Stands between the clock and the session's dumps, so that F5's file is announced once the
// session has written it: a snapshot asked for where the machine cannot take one is put off
// to a later tick, and only then written.
class SnapshotKeys final : public DumpWriter {
 public:
  std::optional<std::filesystem::path> load_request;  // F9's
  bool rewind_request = false;                        // Backspace's

  // The session's writer, which every dump goes on to; the clock is given this instead.
  void attach(DumpWriter* dumps) { dumps_ = dumps; }

  // F5: a snapshot into `file` as the next tick begins, before its input. Its tick.
  uint64_t ask(GameClock& clock, std::filesystem::path file) {
    const uint64_t tick = clock.ticks() + 1;
    clock.schedule_first({tick, TakeSnapshot{file}});
    asked_.push_back(std::move(file));
    return tick;
  }
  // A snapshot F5 asked for is not written yet.
  bool pending() const { return !asked_.empty(); }

  // After each tick: F5's files written since the last (to be announced, once each), and a
  // rewind point scheduled as the next second begins.
  std::vector<std::filesystem::path> ticked(GameClock& clock, uint32_t tick_hz,
                                            bool rewind_points) {
    const uint64_t second = std::max<uint32_t>(tick_hz, 1);
    if (rewind_points && (clock.ticks() + 1) % second == 0)
      clock.schedule_first({clock.ticks() + 1, RewindPoint{}});
    return std::exchange(written_, {});
  }

  // A run started again (its clock restarted): nothing pending, its start the first rewind
  // point.
  void start_again(GameClock& clock) {
    asked_.clear();
    written_.clear();
    rewind_request = false;
    clock.schedule_first({0, RewindPoint{}});
  }

  void dump_state(const std::filesystem::path& file) override {
    if (dumps_ != nullptr) dumps_->dump_state(file);
  }
  void screenshot(const std::filesystem::path& file) override {
    if (dumps_ != nullptr) dumps_->screenshot(file);
  }
  bool snapshot(const std::filesystem::path& file, uint64_t tick) override {
    if (dumps_ == nullptr) return true;
    if (!dumps_->snapshot(file, tick)) return false;
    const auto at = std::find(asked_.begin(), asked_.end(), file);
    if (at != asked_.end()) {
      written_.push_back(file);
      asked_.erase(at);
    }
    return true;
  }
  bool rewind_point(uint64_t tick) override {
    return dumps_ == nullptr || dumps_->rewind_point(tick);
  }

 private:
  DumpWriter* dumps_ = nullptr;
  std::vector<std::filesystem::path> asked_;
  std::vector<std::filesystem::path> written_;
};

}  // namespace velmo::host::player
