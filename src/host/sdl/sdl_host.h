#pragma once
// The window player's host: the whole screen in an SDL window, the keyboard and mouse of the
// desktop, and the headless clock paced to real time. SDL itself stays inside sdl_host.cpp;
// the app sees only this interface.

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
#include "host/player/game_events.h"
#include "host/sound/sound_options.h"
#include "host/sound/synthesizer.h"

namespace velmo::host::sdl {

struct SdlOptions {
  std::string title;         // the game's script name
  std::string name;          // the window's title, the game's name (else `title`)
  std::optional<int> scale;  // whole factor of the window; default: the largest that fits
  bool fill = false;         // --scale fit: the picture fills the window, of any size
  bool fullscreen = false;
  uint32_t tick_hz = 60;
  uint64_t turns_per_tick = default_turns_per_tick;
  // How long a full-screen circle reveal is shown taking (0: at once); smaller ones in
  // proportion to their steps.
  uint32_t reveal_ms = 1500;
  // Auto-advance's pause for each character of the text (--auto-ms-per-char).
  uint32_t auto_ms_per_char = 50;
  std::filesystem::path screenshot_dir;  // where F12 writes, and F5's snapshots
  uint32_t notice_ms = 3000;             // how long the window says where a screenshot went
  std::ostream* record = nullptr;        // the events file of --record, if any
  std::ostream* console = nullptr;       // what DOS writes to the console
  std::ostream* diagnostics = nullptr;   // where screenshots are announced
  // Why a snapshot file cannot be loaded (F9), or empty when it can.
  std::function<std::string(const std::filesystem::path&)> snapshot_problem;
  // The music through the desktop's audio (none: the window is silent).
  std::optional<sound::SoundOptions> sound;
};

// The window's host. Its code and SDL live in a module of their own (libvelmo_window.so),
// loaded only when a window opens, so that a headless run loads none of the libraries SDL
// pulls in.
class SdlHost : public Host {
 public:
  // Events to happen at the ticks they name, in tick order, as an events file has them happen
  // headless, besides what the player gives (a test plays a recording through the window).
  virtual void play(const EventSchedule& events) = 0;

  // What the game shows, for the player's text log, skip and auto (the session's player).
  virtual player::GameEvents& game_events() = 0;

  // Every input the clock delivers goes to `history`, which passes it on to the recording.
  virtual void log_inputs(InputHistory& history) = 0;
  // The snapshot file F9 asked for, once: the run has ended for it and starts again.
  virtual std::optional<std::filesystem::path> take_load_request() = 0;
  // Backspace asked to go back a step, once: the run has ended for it and starts again from
  // the rewind point before `clock()`.
  virtual bool take_rewind_request() = 0;
  // Back to tick 0 for a run that starts again; the recording starts again too, after `note`.
  virtual void start_again(std::string_view note) = 0;

  // A dialog over the window (a fatal error), besides what standard error shows.
  virtual void show_error(std::string_view message) = 0;

  // Ticks since the start of the run.
  virtual uint64_t clock() const = 0;
  // The player asked to quit (window closed, Ctrl+Q).
  virtual bool quit_requested() const = 0;
  // A message of the music driver, played at the tick of the game's clock it came in.
  virtual void music(const sound::SynthMessage& message) = 0;
};

// Loads the window module (once a process) and opens the window; throws std::runtime_error
// with the reason when either cannot be done (the module's or SDL's own words).
std::unique_ptr<SdlHost> open_sdl_host(SdlOptions options);

// What the module exports for open_sdl_host: the window opened, or null and `error` set.
extern "C" SdlHost* velmo_open_sdl_host(SdlOptions* options, std::string* error);

}  // namespace velmo::host::sdl
