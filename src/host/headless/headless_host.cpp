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
  update_next_due();
}

void HeadlessHost::update_next_due() {
  next_due_ = next_event_ < schedule_.size() ? schedule_[next_event_].tick : UINT64_MAX;
}

HostRequest HeadlessHost::wait(Machine& machine) {
  if (max_ticks_ && clock_ >= *max_ticks_) return HostRequest::limit;
  ++clock_;
  machine.tick();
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
                                 machine.mouse_button(change.button, change.down);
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
