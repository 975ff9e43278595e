#pragma once
// The game's clock, one for every host, so that a window's recording replays headless to the
// same dumps. Ticks come at the engine's wait points and, as a floor, at a poll once a number of
// turns have passed without one (as if the CPU ran that many turns a tick). Each tick is given
// to the machine first, then the input due at it, in the order it came. Input waits in one
// queue: an events file schedules it at its ticks; a window or a page hands it in as it arrives,
// for the next tick, with the pointer's moves since the last tick merged into one. A window and
// a page also pace the ticks to real time; a headless run does not.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/button_hold.h"
#include "host/dump_writer.h"
#include "host/host.h"
#include "host/input_events.h"
#include "host/player/tick_pacer.h"

namespace velmo::host {

struct ClockOptions {
  // Turns without a tick after which a poll brings one (--turns-per-tick); 0: never.
  uint64_t turns_per_tick = default_turns_per_tick;
  // Without that floor, a poll looks at the host's desktop once this many turns have passed since
  // the last tick or look, so that a loop that never waits can still be quit; 0: never.
  uint64_t look_turns = 0;
  // Ticks the run may take; a tick past them ends it (--max-ticks).
  std::optional<uint64_t> max_ticks;
  // The rate of real time (--tick-hz); none: ticks come as soon as they are asked for.
  std::optional<uint32_t> tick_hz;
};

// Told of each input as it reaches the machine at a tick (the window's recording).
class InputLog {
 public:
  virtual ~InputLog() = default;
  virtual void delivered(uint64_t tick, const LiveInput& input) = 0;
};

class GameClock {
 public:
  using RealClock = player::TickPacer::Clock;

  explicit GameClock(ClockOptions options);

  void set_turns_per_tick(uint64_t turns);
  void attach_dumps(DumpWriter* dumps) { dumps_ = dumps; }
  void attach_log(InputLog* log) { log_ = log; }
  void attach_ticks(TickObserver* ticks) { ticks_observer_ = ticks; }

  // An event of a schedule, in order of ticks: delivered after the tick it names (those of tick
  // 0 at the first poll).
  void schedule(const ScheduledEvent& event);
  // An event that goes before the others of its tick already queued (a snapshot of the window).
  void schedule_first(const ScheduledEvent& event);
  // Input that has just arrived: delivered after the next tick. A move that follows a move
  // still waiting replaces it.
  void arrived(const LiveInput& input);

  // What a poll point has to do: a tick (the floor's: the host ticks, a window once its moment
  // has come), a look at the host's desktop (taken as done), or nothing more. Sets the gate.
  enum class PollDue : uint8_t { nothing, tick, look };
  PollDue take_poll(PollGate& gate);
  // Delivers without a tick what is already due (a schedule's events of the current tick, or
  // those a quit left waiting), and sets the gate.
  HostRequest poll(Machine& machine, PollGate& gate);
  // Tells the machine from which turn on the next poll has something to do: at once when input
  // is due, else at the floor's next tick or the next look. Called after every change.
  // Inline, as every tick sets it.
  void set_gate(PollGate& gate) const {
    if (due()) {
      gate.poll_from = 0;
    } else if (options_.turns_per_tick != 0) {
      gate.poll_from = turns_after(last_tick_turn_, options_.turns_per_tick);
    } else if (options_.look_turns != 0) {
      gate.poll_from = turns_after(last_look_turn_, options_.look_turns);
    } else {
      gate.poll_from = UINT64_MAX;
    }
  }

  // One tick (unless the run is out of ticks), then the input due at it.
  HostRequest tick(Machine& machine, PollGate& gate);

  // A pause that takes no game time (the wait for the key of a fatal message): delivers what
  // has arrived (or is due by the next tick) without a tick and unlogged. True when a key was
  // among it.
  bool deliver_untimed(Machine& machine);

  // Real time only: Tab held runs the clock fast, and the next tick's moment.
  void set_fast(bool fast) { fast_ = fast; }
  bool fast() const { return fast_; }
  RealClock::time_point next_moment() const;

  // Back to tick 0 with nothing queued, as at the start of a run.
  void restart(PollGate& gate);
  // As tick `tick` has just begun after `turns` turns (a run loaded from a snapshot); what is
  // queued stays.
  void resume_at(uint64_t tick, uint64_t turns, PollGate& gate);

  // Ticks since the start of the run.
  uint64_t ticks() const { return ticks_; }

 private:
  // `from` + `turns`, or never when that would not fit.
  static uint64_t turns_after(uint64_t from, uint64_t turns) {
    return from > UINT64_MAX - turns ? UINT64_MAX : from + turns;
  }
  // One compare, as every tick asks it: the tick of the first event not delivered is kept.
  bool due() const { return next_tick_ <= ticks_; }
  // Called after every change of queue_ or next_.
  void note_next() { next_tick_ = next_ < queue_.size() ? queue_[next_].tick : UINT64_MAX; }
  HostRequest deliver_due(Machine& machine, PollGate& gate);
  void put_off(const ScheduledEvent& event, PollGate& gate);
  void deliver(Machine& machine, const EventAction& action, bool logged);

  ClockOptions options_;
  uint64_t tick_limit_;  // max_ticks, or never
  std::optional<player::TickPacer> pacer_;
  bool fast_ = false;
  uint64_t ticks_ = 0;
  uint64_t last_tick_turn_ = 0;  // gate.turns at the last tick
  uint64_t last_look_turn_ = 0;  // gate.turns at the last tick or look
  std::vector<ScheduledEvent> queue_;
  size_t next_ = 0;                  // the first of queue_ not yet delivered
  uint64_t next_tick_ = UINT64_MAX;  // its tick; never when there is none
  bool live_ = false;                // input arrives as a person gives it, not from a schedule
  std::optional<MouseMove> last_live_move_;  // the last such move delivered
  ButtonHold buttons_;
  DumpWriter* dumps_ = nullptr;
  InputLog* log_ = nullptr;
  TickObserver* ticks_observer_ = nullptr;
};

}  // namespace velmo::host
