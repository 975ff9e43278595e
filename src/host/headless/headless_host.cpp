#include "host/headless/headless_host.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace velmo::host {
namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

HeadlessHost::HeadlessHost(EventSchedule schedule, std::optional<uint64_t> max_ticks,
                           std::ostream& console)
    : schedule_(std::move(schedule)), max_ticks_(max_ticks), console_(console) {
  // A parsed schedule is already in order; one built by hand need not be.
  std::stable_sort(
      schedule_.begin(), schedule_.end(),
      [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.tick < b.tick; });
  update_next_due();
}

void HeadlessHost::restart() {
  clock_ = 0;
  next_event_ = 0;
  gate.turns = 0;
  last_tick_turn_ = 0;
  buttons_.reset();
  update_next_due();
}

void HeadlessHost::set_turns_per_tick(uint64_t turns) {
  turns_per_tick_ = turns;
  update_next_due();
}

// Also tells the machine from which turn on the next poll has something to do: at once when an
// event is due, else at the turn of the floor's next tick.
void HeadlessHost::update_next_due() {
  next_due_ = next_event_ < schedule_.size() ? schedule_[next_event_].tick : UINT64_MAX;
  if (clock_ >= next_due_) {
    gate.poll_from = 0;
  } else if (turns_per_tick_ == 0 || last_tick_turn_ > UINT64_MAX - turns_per_tick_) {
    gate.poll_from = UINT64_MAX;
  } else {
    gate.poll_from = last_tick_turn_ + turns_per_tick_;
  }
}

HostRequest HeadlessHost::poll(Machine& machine) {
  if (turns_per_tick_ != 0 && gate.turns - last_tick_turn_ >= turns_per_tick_) {
    return advance(machine);
  }
  return clock_ < next_due_ ? HostRequest::none : deliver_due(machine);
}

HostRequest HeadlessHost::wait(Machine& machine) {
  return advance(machine);
}

HostRequest HeadlessHost::advance(Machine& machine) {
  if (max_ticks_ && clock_ >= *max_ticks_) return HostRequest::limit;
  ++clock_;
  last_tick_turn_ = gate.turns;
  update_next_due();
  machine.tick();
  buttons_.ticked(machine);
  return deliver_due(machine);
}

// Nobody will type: waiting for a key would hang the run.
HostRequest HeadlessHost::wait_for_key(Machine& /*machine*/) {
  return HostRequest::none;
}

void HeadlessHost::console_write(std::string_view text) {
  console_ << text;
}

HostRequest HeadlessHost::deliver_due(Machine& machine) {
  while (next_event_ < schedule_.size() && schedule_[next_event_].tick <= clock_) {
    // Step past the event first, so a dump that throws is not written again.
    const ScheduledEvent& event = schedule_[next_event_++];
    update_next_due();
    bool quit = std::visit(Overloaded{
                               [&](const KeyBytes& key) {
                                 for (uint8_t byte : key.bytes) machine.key_byte(byte);
                                 return false;
                               },
                               [&](const MouseMove& move) {
                                 machine.mouse_position(move.x, move.y);
                                 return false;
                               },
                               [&](const ButtonChange& change) {
                                 buttons_.change(machine, change.button, change.down);
                                 return false;
                               },
                               [&](const Screenshot& shot) {
                                 if (dumps_ != nullptr) dumps_->screenshot(shot.file);
                                 return false;
                               },
                               [&](const DumpState& dump) {
                                 if (dumps_ != nullptr) dumps_->dump_state(dump.file);
                                 return false;
                               },
                               // Later events stay queued: a host asked again carries on from here.
                               [](const Quit&) { return true; },
                           },
                           event.action);
    if (quit) return HostRequest::quit;
  }
  return HostRequest::none;
}

}  // namespace velmo::host
