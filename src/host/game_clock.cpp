#include "host/game_clock.h"

#include <variant>

namespace velmo::host {

GameClock::GameClock(ClockOptions options)
    : options_(options), tick_limit_(options.max_ticks.value_or(UINT64_MAX)) {
  if (options_.tick_hz) pacer_.emplace(*options_.tick_hz, RealClock::now());
}

void GameClock::set_turns_per_tick(uint64_t turns) {
  options_.turns_per_tick = turns;
}

void GameClock::schedule(const ScheduledEvent& event) {
  queue_.push_back(event);
  note_next();
}

void GameClock::schedule_first(const ScheduledEvent& event) {
  auto at = queue_.begin() + static_cast<std::ptrdiff_t>(next_);
  while (at != queue_.end() && at->tick < event.tick) ++at;
  queue_.insert(at, event);
  note_next();
}

void GameClock::arrived(const LiveInput& input) {
  live_ = true;
  const uint64_t at = ticks_ + 1;
  if (std::holds_alternative<MouseMove>(input) && next_ < queue_.size() &&
      std::holds_alternative<MouseMove>(queue_.back().action)) {
    queue_.back().action = std::get<MouseMove>(input);
    return;
  }
  std::visit([&](const auto& what) { queue_.push_back({at, what}); }, input);
  note_next();
}

GameClock::PollDue GameClock::take_poll(PollGate& gate) {
  const uint64_t floor = options_.turns_per_tick;
  const uint64_t look = options_.look_turns;
  if (floor != 0 && gate.turns - last_tick_turn_ >= floor) return PollDue::tick;
  const bool looks = floor == 0 && look != 0 && gate.turns - last_look_turn_ >= look;
  if (looks) last_look_turn_ = gate.turns;
  set_gate(gate);
  return looks ? PollDue::look : PollDue::nothing;
}

HostRequest GameClock::poll(Machine& machine, PollGate& gate) {
  const HostRequest r = due() ? deliver_due(machine, gate) : HostRequest::none;
  set_gate(gate);
  return r;
}

HostRequest GameClock::tick(Machine& machine, PollGate& gate) {
  if (ticks_ >= tick_limit_) return HostRequest::limit;
  if (pacer_) pacer_->ticked(RealClock::now(), fast_);
  ++ticks_;
  last_tick_turn_ = gate.turns;
  last_look_turn_ = gate.turns;
  set_gate(gate);
  machine.tick();
  if (ticks_observer_ != nullptr) ticks_observer_->ticked();
  // A quick click's release goes out after the tick that follows its press, before that tick's
  // input.
  buttons_.ticked(machine);
  // The gate was set above: with nothing due, nothing the tick did has changed it.
  return due() ? deliver_due(machine, gate) : HostRequest::none;
}

HostRequest GameClock::deliver_due(Machine& machine, PollGate& gate) {
  HostRequest r = HostRequest::none;
  while (r == HostRequest::none && due()) {
    // Step past the event first, so that a dump that throws is not written again.
    const ScheduledEvent& event = queue_[next_++];
    note_next();
    set_gate(gate);
    if (const auto* shot = std::get_if<Screenshot>(&event.action)) {
      if (dumps_ != nullptr) dumps_->screenshot(shot->file);
    } else if (const auto* dump = std::get_if<DumpState>(&event.action)) {
      if (dumps_ != nullptr) dumps_->dump_state(dump->file);
    } else if (const auto* take = std::get_if<TakeSnapshot>(&event.action)) {
      if (dumps_ != nullptr && !dumps_->snapshot(take->file, ticks_)) {
        put_off({ticks_ + 1, TakeSnapshot{take->file}}, gate);
      }
    } else if (std::holds_alternative<RewindPoint>(event.action)) {
      if (dumps_ != nullptr && !dumps_->rewind_point(ticks_)) {
        put_off({ticks_ + 1, RewindPoint{}}, gate);
      }
    } else if (std::holds_alternative<Quit>(event.action)) {
      // Later events stay queued: a clock asked again carries on from here.
      r = HostRequest::quit;
    } else {
      deliver(machine, event.action, true);
    }
  }
  if (next_ == queue_.size()) {
    queue_.clear();
    next_ = 0;
    note_next();
  }
  set_gate(gate);
  return r;
}

bool GameClock::deliver_untimed(Machine& machine) {
  bool key = false;
  // What waits for its tick to begin (a snapshot, a rewind point) stays queued for that tick;
  // the input behind it comes now.
  std::size_t at = next_;
  while (at < queue_.size() && starts_its_tick(queue_[at].action)) ++at;
  while (at < queue_.size() && queue_[at].tick <= ticks_ + 1 && is_input(queue_[at].action)) {
    const EventAction action = std::move(queue_[at].action);
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(at));
    note_next();
    key = key || std::holds_alternative<KeyBytes>(action);
    deliver(machine, action, false);
  }
  if (next_ == queue_.size()) {
    queue_.clear();
    next_ = 0;
    note_next();
  }
  return key;
}

void GameClock::deliver(Machine& machine, const EventAction& action, bool logged) {
  LiveInput input;
  if (const auto* key = std::get_if<KeyBytes>(&action)) {
    for (const uint8_t byte : key->bytes) machine.key_byte(byte);
    input = *key;
  } else if (const auto* move = std::get_if<MouseMove>(&action)) {
    // A person's pointer that came back to where it was has not moved for the game.
    if (live_) {
      if (last_live_move_ == *move) return;
      last_live_move_ = *move;
    }
    machine.mouse_position(move->x, move->y);
    input = *move;
  } else if (const auto* change = std::get_if<ButtonChange>(&action)) {
    buttons_.change(machine, change->button, change->down);
    input = *change;
  } else {
    return;
  }
  if (logged && log_ != nullptr) log_->delivered(ticks_, input);
}

GameClock::RealClock::time_point GameClock::next_moment() const {
  return pacer_ ? pacer_->next_moment(fast_) : RealClock::now();
}

// A snapshot or rewind point the machine could not take here goes to the next tick's start,
// behind those already waiting there, so that they keep their order.
void GameClock::put_off(const ScheduledEvent& event, PollGate& gate) {
  auto at = queue_.begin() + static_cast<std::ptrdiff_t>(next_);
  while (at != queue_.end() &&
         (at->tick < event.tick || (at->tick == event.tick && starts_its_tick(at->action))))
    ++at;
  queue_.insert(at, event);
  note_next();
  set_gate(gate);
}

void GameClock::resume_at(uint64_t tick, uint64_t turns, PollGate& gate) {
  ticks_ = tick;
  gate.turns = turns;
  last_tick_turn_ = turns;
  last_look_turn_ = turns;
  set_gate(gate);
}

void GameClock::restart(PollGate& gate) {
  ticks_ = 0;
  gate.turns = 0;
  last_tick_turn_ = 0;
  last_look_turn_ = 0;
  queue_.clear();
  next_ = 0;
  note_next();
  // A run that starts again takes its first move as a move, whatever the pointer did before.
  live_ = false;
  last_live_move_.reset();
  buttons_.reset();
  set_gate(gate);
}

}  // namespace velmo::host
