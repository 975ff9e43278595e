#pragma once
// The browser's host: the screen in a <canvas>, the page's keyboard and mouse, and the game
// clock (game_clock.h) paced to real time as in the window player. Every wait sleeps through
// emscripten_sleep, which hands the browser its main loop back until the next tick (the page
// is linked with ASYNCIFY), so the tab stays responsive and idle while a game waits. An events
// file can be played into the same clock, unpaced, for the page's replay test.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/dump_writer.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "host/input_history.h"
#include "host/player/game_events.h"
#include "host/sound/synthesizer.h"

namespace velmo::host::web {

struct WebOptions {
  std::string canvas = "#screen";  // the CSS selector of the canvas
  // Ticks a second; none: as fast as the game asks for them (a replay), giving the browser its
  // loop back every few hundred ticks.
  std::optional<uint32_t> tick_hz = 60;
  // Ticks the run may take (--max-ticks); none: no end.
  std::optional<uint64_t> max_ticks;
  uint64_t turns_per_tick = default_turns_per_tick;
  // How long a full-screen circle reveal is shown taking (0: at once), as in the window.
  uint32_t reveal_ms = 1500;
  // Auto-advance's pause for each character of the text, as in the window.
  uint32_t auto_ms_per_char = 50;
  // Where F5 writes its snapshots and F9 takes the newest from (the game's save folder, kept
  // in the browser's storage as its saves are); empty: no snapshots, nor Backspace's steps
  // back (a replay), and those keys go where they would without them.
  std::filesystem::path snapshot_dir;
  // Why a snapshot cannot be loaded, or empty when it can: F9 refuses it and the game goes on.
  std::function<std::string(const std::filesystem::path&)> snapshot_problem;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;
  WebHost(WebHost&&) = delete;
  WebHost& operator=(WebHost&&) = delete;

  HostRequest poll(Machine& machine) override;
  HostRequest wait(Machine& machine) override;
  HostRequest wait_for_key(Machine& machine) override;
  void console_write(std::string_view text) override;
  void drawing_progress(Machine& machine, int done, int total) override;
  void attach_dumps(DumpWriter* dumps) override;

  // Events to happen at the ticks they name, in tick order, as an events file has them happen
  // headless, besides what the page gives (the browser test plays a recorded route).
  void play(const EventSchedule& events);

  // What the game shows, for the player's text log, skip and auto (the session's player).
  player::GameEvents& game_events();

  // The page wants the run to end (it is about to start another game): taken at the next
  // tick.
  void request_quit();
  bool quit_requested() const;

  // Every input the run delivers goes to `history`, which the snapshots take theirs from.
  void log_inputs(InputHistory& history);
  // The snapshot F9 ended the run for, taken once.
  std::optional<std::filesystem::path> take_load_request();
  // Backspace was pressed since the last look: the run ended to go back a step.
  bool take_rewind_request();
  // Ticks since the start of the run.
  uint64_t clock() const;
  // Back to tick 0 for a run that starts again from a snapshot.
  void start_again();
  // A run loaded from a snapshot goes on at its tick.
  void resume_clock(uint64_t tick, uint64_t turns) override;

  // A message of the music driver, for the page's synthesizer at the coming tick.
  void music(const sound::SynthMessage& message);

  // Public only so that the page's event callbacks can reach it; it stays opaque.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::host::web
