#include "host/headless/headless_host.h"

#include <algorithm>
#include <utility>

namespace velmo::host {

HeadlessHost::HeadlessHost(EventSchedule schedule, std::optional<uint64_t> max_ticks,
                           std::ostream& console)
    : schedule_(std::move(schedule)),
      clock_(ClockOptions{.turns_per_tick = default_turns_per_tick,
                          .look_turns = 0,
                          .max_ticks = max_ticks,
                          .tick_hz = std::nullopt}),
      console_(console) {
  // A parsed schedule is already in order; one built by hand need not be.
  sort_schedule(schedule_);
  restart();
}

void HeadlessHost::restart() {
  clock_.restart(gate);
  for (const ScheduledEvent& event : schedule_) clock_.schedule(event);
  clock_.set_gate(gate);
}

void HeadlessHost::set_turns_per_tick(uint64_t turns) {
  clock_.set_turns_per_tick(turns);
  clock_.set_gate(gate);
}

HostRequest HeadlessHost::poll(Machine& machine) {
  if (clock_.take_poll(gate) == GameClock::PollDue::tick) return clock_.tick(machine, gate);
  return clock_.poll(machine, gate);
}

HostRequest HeadlessHost::wait(Machine& machine) {
  return clock_.tick(machine, gate);
}

// Nobody will type: waiting for a key would hang the run.
HostRequest HeadlessHost::wait_for_key(Machine& /*machine*/) {
  return HostRequest::none;
}

void HeadlessHost::console_write(std::string_view text) {
  console_ << text;
}

}  // namespace velmo::host
