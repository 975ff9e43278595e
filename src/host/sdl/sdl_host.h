#pragma once
// The window player's host: the whole screen in an SDL window, the keyboard and mouse of the
// desktop, and the headless clock paced to real time. SDL itself stays inside sdl_host.cpp;
// the app sees only this class.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/dump_writer.h"
#include "host/headless/event_schedule.h"
#include "host/host.h"
#include "host/input_history.h"

namespace velmo::host::sdl {

struct SdlOptions {
  std::string title;         // the game's script name
  std::optional<int> scale;  // whole factor of the window; default: the largest that fits
  bool fullscreen = false;
  uint32_t tick_hz = 60;
  uint64_t turns_per_tick = default_turns_per_tick;
  // How long a full-screen circle reveal is shown taking (0: at once); smaller ones in
  // proportion to their steps.
  uint32_t reveal_ms = 1500;
  std::filesystem::path screenshot_dir;  // where F12 writes, and F5's snapshots
  std::ostream* record = nullptr;        // the events file of --record, if any
  std::ostream* console = nullptr;       // what DOS writes to the console
  std::ostream* diagnostics = nullptr;   // where screenshots are announced
  // Why a snapshot file cannot be loaded (F9), or empty when it can.
  std::function<std::string(const std::filesystem::path&)> snapshot_problem;
};

class SdlHost final : public Host {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason when it cannot.
  explicit SdlHost(SdlOptions options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;
  SdlHost(SdlHost&&) = delete;
  SdlHost& operator=(SdlHost&&) = delete;

  HostRequest poll(Machine& machine) override;
  HostRequest wait(Machine& machine) override;
  HostRequest wait_for_key(Machine& machine) override;
  void console_write(std::string_view text) override;
  void attach_dumps(DumpWriter* dumps) override;
  void drawing_progress(Machine& machine, int done, int total) override;

  // Events to happen at the ticks they name, in tick order, as an events file has them happen
  // headless, besides what the player gives (a test plays a recording through the window).
  void play(const EventSchedule& events);

  // Every input the clock delivers goes to `history`, which passes it on to the recording.
  void log_inputs(InputHistory& history);
  // Plays `events` at full speed and unseen until tick `until`, then goes on in real time (a run
  // started from a snapshot plays the snapshot's input so).
  void catch_up(const EventSchedule& events, uint64_t until);
  // The snapshot file F9 asked for, once: the run has ended for it and starts again.
  std::optional<std::filesystem::path> take_load_request();
  // Backspace asked to go back a step, once: the run has ended for it and starts again from
  // the rewind point before `clock()`.
  bool take_rewind_request();
  // Back to tick 0 for a run that starts again; the recording starts again too, after `note`.
  void start_again(std::string_view note);

  // A dialog over the window (a fatal error), besides what standard error shows.
  void show_error(std::string_view message);

  // Ticks since the start of the run.
  uint64_t clock() const;
  // The player asked to quit (window closed, Ctrl+Q).
  bool quit_requested() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::host::sdl
