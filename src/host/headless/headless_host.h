#pragma once
// The host of a headless run: no window, no audio, the game clock on virtual time (it moves when
// the engine waits and at the busy-loop floor, game_clock.h), and input that comes from an event
// schedule. The same schedule always gives the same run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include "host/dump_writer.h"
#include "host/game_clock.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"

namespace velmo::host {

class HeadlessHost : public Host {
 public:
  // `console` receives what DOS writes to the console (the app passes std::cout).
  HeadlessHost(EventSchedule schedule, std::optional<uint64_t> max_ticks, std::ostream& console);

  // Once this many turns (gate.turns) have passed since the clock last moved, the next poll
  // advances it one tick; 0: never.
  void set_turns_per_tick(uint64_t turns);

  HostRequest poll(Machine& machine) override;
  HostRequest wait(Machine& machine) override;
  HostRequest wait_for_key(Machine& machine) override;
  void console_write(std::string_view text) override;
  void attach_dumps(DumpWriter* dumps) override { clock_.attach_dumps(dumps); }
  // Told of each input as it reaches the machine.
  void attach_log(InputLog* log) { clock_.attach_log(log); }
  void attach_ticks(TickObserver* ticks) override { clock_.attach_ticks(ticks); }
  void resume_clock(uint64_t tick, uint64_t turns) override { clock_.resume_at(tick, turns, gate); }

  // Back to tick 0 with the whole schedule ahead, as a new host would be.
  void restart();

  // Ticks elapsed since the start of the run.
  uint64_t clock() const { return clock_.ticks(); }

 private:
  EventSchedule schedule_;  // kept whole for a restart
  GameClock clock_;
  std::ostream& console_;
};

}  // namespace velmo::host
