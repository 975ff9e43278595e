#pragma once
// A host for the tests of the player's own features: the game clock on virtual time, as
// headless, with the player's controls beside it, as the window and the page have them. The
// test acts as the person at each tick through `at_tick`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "host/game_clock.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "host/player/player_controls.h"

namespace velmo::test {

struct PlayerHost final : host::Host {
  explicit PlayerHost(uint64_t max_ticks, host::player::ControlsOptions options = {})
      : clock(host::ClockOptions{.turns_per_tick = host::default_turns_per_tick,
                                 .look_turns = 0,
                                 .max_ticks = max_ticks,
                                 .tick_hz = std::nullopt}),
        controls(options, clock) {}

  void play(const host::EventSchedule& events) {
    for (const host::ScheduledEvent& e : events) clock.schedule(e);
    clock.set_gate(gate);
  }

  host::HostRequest poll(host::Machine& machine) override {
    if (clock.take_poll(gate) == host::GameClock::PollDue::tick) return wait(machine);
    return clock.poll(machine, gate);
  }
  host::HostRequest wait(host::Machine& machine) override {
    const host::HostRequest r = clock.tick(machine, gate);
    controls.ticked();
    if (at_tick) at_tick(clock.ticks());
    clock.set_gate(gate);
    return r;
  }
  host::HostRequest wait_for_key(host::Machine& /*machine*/) override {
    return host::HostRequest::quit;
  }
  void console_write(std::string_view /*text*/) override {}

  host::GameClock clock;
  host::player::PlayerControls controls;
  std::function<void(uint64_t)> at_tick;
};

}  // namespace velmo::test
