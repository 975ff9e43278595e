#include "app/run_command.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/demo_game.h"
#include "app/file_io.h"
#include "app/font_open.h"
#include "app/session.h"
#include "app/snapshot_file.h"
#include "app/snapshot_run.h"
#include "app/tee_stream.h"
#include "common/message_text.h"
#include "host/fonts/jis_font_source.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "host/sound/fluid_synthesizer.h"
#include "host/sound/music_dump.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace velmo::app {

namespace {

constexpr int usage_error = 2;

// Each word of the tail goes into a field of 32 bytes that ends in four bytes of its own.
constexpr size_t max_word = 28;

struct Prepared {
  std::filesystem::path game_dir;
  std::string tail;
  std::string script;  // word 1 of the tail
  bool demo = false;   // the bundled demo game, no script given
};

// A word the command tail cannot carry as it stands would reach the game as something else.
bool check_words(const std::vector<std::string>& words, std::ostream& err) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string what = i == 0 ? "the script name" : "word " + std::to_string(i + 1);
    if (words[i].find(' ') != std::string::npos) {
      err << "velmo: " << what << " \"" << printable(words[i])
          << "\" holds a space; the command tail separates its words with spaces\n";
      return false;
    }
  }
  const std::string& script = words[0];
  if (script.empty()) {
    err << "velmo: SCRIPT names no file\n";
    return false;
  }
  if (script.size() > max_word) {
    err << "velmo: the script name \"" << printable(script) << "\" is " << script.size()
        << " characters long; the command tail carries at most " << max_word
        << " for a script name\n";
    return false;
  }
  return true;
}

// Where the game lives and the DOS command tail, from SCRIPT, the words, --tail and
// --game-dir.
std::optional<Prepared> prepare(const RunOptions& o, std::ostream& err) {
  Prepared p;
  if (o.tail) {
    if (!o.words.empty()) {
      err << "velmo: --tail gives the whole command tail; it cannot be combined with SCRIPT or "
             "words\n";
      return std::nullopt;
    }
    p.game_dir = o.game_dir;
    p.tail = *o.tail;
    // Word 1, as the engine finds it: after the first space, up to the next space or CR.
    const size_t space = p.tail.find(' ');
    const std::string_view t =
        space == std::string::npos ? "" : std::string_view(p.tail).substr(space + 1);
    p.script = std::string(t.substr(0, std::min(t.find_first_of(" \r"), max_word)));
    return p;
  }
  std::vector<std::string> words = o.words;
  if (words.empty()) {
    const std::optional<std::filesystem::path> demo = find_demo_game();
    if (!demo) {
      err << "velmo: the demo game is neither installed nor built here; give a SCRIPT to play\n";
      return std::nullopt;
    }
    p.game_dir = *demo;
    p.tail = demo_tail;
    p.script = "START.SCR";
    p.demo = true;
    return p;
  }
  if (words[0].find('/') != std::string::npos) {
    const std::filesystem::path script(words[0]);
    p.game_dir = script.parent_path().empty() ? std::filesystem::path("/") : script.parent_path();
    words[0] = script.filename().string();
  } else {
    p.game_dir = o.game_dir;
  }
  if (!check_words(words, err)) return std::nullopt;
  p.script = words[0];
  for (const std::string& w : words) p.tail += " " + w;
  return p;
}

bool check_directory(const char* what, const std::filesystem::path& dir, std::ostream& err) {
  std::error_code ec;
  const std::filesystem::file_status s = std::filesystem::status(dir, ec);
  if (std::filesystem::is_directory(s)) return true;
  err << "velmo: the " << what << " directory " << quoted(dir)
      << (std::filesystem::exists(s) ? " is no directory" : " does not exist") << '\n';
  return false;
}

// Options that belong to one way of running only, so that none is mistaken for taking effect.
bool check_mode(const RunOptions& o, std::ostream& err) {
  const auto refuse = [&](const char* option, const char* why) {
    err << "velmo: " << option << ' ' << why << '\n';
    return false;
  };
  if (o.headless) {
    if (o.record) return refuse("--record", "records the window player's input; drop --headless");
    if (o.scale || o.scale_fit) return refuse("--scale", "sizes the window; drop --headless");
    if (o.fullscreen) return refuse("--fullscreen", "is for the window; drop --headless");
    if (o.reveal_ms) {
      return refuse("--reveal-ms", "paces the window's circle reveal; drop --headless");
    }
    if (o.auto_ms_per_char) {
      return refuse("--auto-ms-per-char", "paces the window's auto-advance; drop --headless");
    }
    return true;
  }
  if (o.audio_dump) return refuse("--audio-dump", "renders a --headless run's music");
  if (o.events) return refuse("--events", "schedules input for a --headless run");
  if (o.max_ticks) return refuse("--max-ticks", "limits a --headless run");
  if (o.max_turns) return refuse("--max-steps", "limits a --headless run");
  if (o.max_work) return refuse("--max-work", "limits a --headless run");
  return true;
}

host::sound::SoundOptions sound_options(const RunOptions& o) {
  host::sound::SoundOptions s;
  if (o.soundfont) s.soundfont = *o.soundfont;
  s.volume = o.volume;
  s.mute = o.mute;
  return s;
}

// The music of a headless run, rendered on its clock; silent, once said, without a SoundFont.
std::unique_ptr<host::sound::MusicDump> open_music_dump(const RunOptions& o, std::ostream& err) {
  const host::sound::SoundOptions s = sound_options(o);
  std::string error;
  std::unique_ptr<host::sound::Synthesizer> synth =
      host::sound::open_fluid_synthesizer({.soundfont = s.soundfont, .threads = false}, error);
  if (!synth) {
    err << "velmo: no music: " << printable(error) << "; " << quoted(*o.audio_dump)
        << " holds silence\n";
    synth = std::make_unique<host::sound::SilentSynthesizer>();
  }
  return std::make_unique<host::sound::MusicDump>(std::move(synth), o.tick_hz, s.gain());
}

// The game as its snapshots name it, read as the session's DOS will find it.
SnapshotGame running_game(const Prepared& p, const std::optional<std::filesystem::path>& save_dir) {
  // Its messages (a name that leads out) come again from the session's own.
  std::ostringstream quiet;
  platform::HostDirectory files(p.game_dir, save_dir.value_or(""), &quiet);
  return game_of(files, p.tail);
}

// The window player's host, or nothing (and why, on `err`) when no window can be opened.
std::unique_ptr<host::sdl::SdlHost> open_window(
    const RunOptions& o, const Prepared& p, const std::optional<std::filesystem::path>& save_dir,
    std::ostream* record, std::ostream& out, std::ostream& err) {
  host::sdl::SdlOptions w;
  w.title = p.script;
  w.name = game_name(p.demo, p.game_dir);
  if (o.scale) w.scale = static_cast<int>(*o.scale);
  w.fill = o.scale_fit;
  w.fullscreen = o.fullscreen;
  w.tick_hz = o.tick_hz;
  if (o.reveal_ms) w.reveal_ms = *o.reveal_ms;
  if (o.auto_ms_per_char) w.auto_ms_per_char = *o.auto_ms_per_char;
  w.turns_per_tick = o.turns_per_tick;
  w.screenshot_dir = save_dir.value_or(p.game_dir);
  w.record = record;
  w.console = &out;
  w.diagnostics = &err;
  w.snapshot_problem = [game = running_game(p, save_dir)](const std::filesystem::path& file) {
    return load_problem(file, game);
  };
  w.sound = sound_options(o);
  try {
    return host::sdl::open_sdl_host(std::move(w));
  } catch (const std::exception& e) {
    err << "velmo: " << e.what() << "; without a display, run with --headless\n";
    return nullptr;
  }
}

bool is_fatal(int status) {
  return status == static_cast<int>(engine::ExitStatus::file_error) ||
         status == static_cast<int>(engine::ExitStatus::script_fault) ||
         status == static_cast<int>(engine::ExitStatus::ems_error);
}

// The window's run ended for a load (F9) or a step back (Backspace): it starts again from there,
// as often as the player asks. Returns the status of the last run.
int run_again_on_request(Session& session, host::sdl::SdlHost& window, const RunOptions& o,
                         std::ofstream& record, std::ostream& diagnostics, int status) {
  while (status == 0) {
    const std::optional<std::filesystem::path> load = window.take_load_request();
    const bool rewind = window.take_rewind_request();
    std::shared_ptr<const Snapshot> snapshot;
    std::string from;
    if (load) {
      // Checked when F9 asked for it; a file changed since ends the run here.
      try {
        snapshot = std::make_shared<Snapshot>(read_snapshot_file(*load));
      } catch (const SnapshotRefused& e) {
        diagnostics << "velmo: " << e.what() << '\n';
        return usage_error;
      }
      from = "the snapshot " + load->filename().string() + " (F9)";
    } else if (rewind) {
      snapshot = session.step_back(window.clock(), o.tick_hz / 2);
      from = snapshot
                 ? "the rewind point at tick " + std::to_string(snapshot->tick) + " (Backspace)"
                 : "";
    }
    // The start is always a rewind point: without a request, or one, the run has ended.
    if (!snapshot) return status;
    session.reset();
    session.start_from(snapshot);
    // The recording holds the run that ends, from the start: the snapshot's input, then more.
    if (o.record) {
      record.close();
      record.open(*o.record, std::ios::trunc);
    }
    window.start_again("this run started again from " + from + "; its input up to tick " +
                       std::to_string(snapshot->tick) + " follows");
    status = static_cast<int>(session.run());
  }
  return status;
}

}  // namespace

int run_game(const RunOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<Prepared> p = prepare(o, err);
  if (!p) return usage_error;
  if (!check_directory("game", p->game_dir, err)) return usage_error;
  if (o.save_dir && !check_directory("save", *o.save_dir, err)) return usage_error;
  if (!check_mode(o, err)) return usage_error;
  // The demo saves in the user's data directory, not in the installation.
  std::optional<std::filesystem::path> save_dir = o.save_dir;
  if (p->demo && !save_dir) {
    const std::filesystem::path dir = demo_save_dir();
    std::error_code ec;
    if (!dir.empty() && (std::filesystem::create_directories(dir, ec), !ec)) save_dir = dir;
  }

  // A glyph file, when given, stands for both fonts.
  std::unique_ptr<host::FontSource> fonts;
  if (o.glyphs) {
    fonts = open_glyphs(*o.glyphs, err);
  } else {
    const auto wide = open_font(host::fonts::FontRole::wide, o.font16, err);
    const auto narrow = wide ? open_font(host::fonts::FontRole::narrow, o.font8, err) : nullptr;
    if (narrow) fonts = std::make_unique<host::fonts::JisFontSource>(wide, narrow);
  }
  if (!fonts) return static_cast<int>(engine::ExitStatus::file_error);

  host::EventSchedule events;
  std::shared_ptr<const Snapshot> snapshot;
  try {
    if (o.events) events = host::load_events(*o.events);
    if (o.snapshot) {
      snapshot = std::make_shared<Snapshot>(read_snapshot_file(*o.snapshot));
      snapshot_inputs(*snapshot);  // refuses input that a snapshot cannot hold
      const std::string problem = other_game(*snapshot, running_game(*p, save_dir));
      if (!problem.empty()) throw SnapshotRefused(printable(o.snapshot->string()) + ": " + problem);
    }
    // A headless run goes on with the events from the snapshot's tick.
    if (snapshot && o.headless) events = events_after_snapshot(*snapshot, events);
  } catch (const SnapshotRefused& e) {
    err << "velmo: " << e.what() << '\n';
    return usage_error;
  } catch (const std::exception& e) {
    err << "velmo: " << printable(e.what(), std::string::npos) << '\n';
    return usage_error;
  }
  // The command line builds the host; the session runs on whichever it is given.
  std::unique_ptr<host::Host> host;
  host::HeadlessHost* headless_host = nullptr;
  host::sdl::SdlHost* window = nullptr;
  std::ofstream record;
  std::unique_ptr<host::sound::MusicDump> music_dump;
  if (o.headless) {
    auto headless = std::make_unique<host::HeadlessHost>(std::move(events), o.max_ticks, out);
    headless->set_turns_per_tick(o.turns_per_tick);
    headless_host = headless.get();
    if (o.audio_dump) {
      music_dump = open_music_dump(o, err);
      headless->attach_ticks(music_dump.get());
    }
    host = std::move(headless);
  } else {
    if (o.record) {
      record.open(*o.record);
      if (!record) {
        err << "velmo: cannot write the recording " << quoted(*o.record) << '\n';
        return usage_error;
      }
    }
    auto sdl = open_window(o, *p, save_dir, o.record ? &record : nullptr, out, err);
    if (!sdl) return usage_error;
    window = sdl.get();
    host = std::move(sdl);
  }
  // The window player also shows a fatal error's message in a dialog.
  TeeStream diagnostics(err);

  SessionOptions s;
  s.pc.dos.game_dir = p->game_dir;
  if (save_dir) s.pc.dos.save_dir = *save_dir;
  s.pc.mouse_driver = !o.no_mouse;
  s.pc.fonts = fonts.get();
  s.pc.ems.total_pages = std::max<uint16_t>(o.ems_pages, 16);
  s.pc.ems.free_pages = o.ems_pages;
  s.command_tail = p->tail;
  s.max_turns = o.max_turns;
  s.max_work = o.max_work;
  s.directory_key = o.archive_key;
  s.dump_state = o.dump_state;
  s.dump_segment = o.dump_segment;
  s.dump_planes = o.dump_planes;
  s.dump_screen = o.dump_screen;
  s.music_log = o.music_log;
  s.music_tick_hz = o.tick_hz;
  if (music_dump) {
    s.music_out = [dump = music_dump.get()](const platform::MidiMessage& m) {
      dump->post({m.status, m.data1, m.data2});
    };
  }
  if (window != nullptr) {
    s.music_out = [window](const platform::MidiMessage& m) {
      window->music({m.status, m.data1, m.data2});
    };
  }
  s.trace = o.trace;
  s.text_log = o.text_log;
  s.console = &out;
  s.diagnostics = &diagnostics;
  if (window != nullptr) s.player = &window->game_events();
  s.velmo_version = VELMO_VERSION;
  s.start_snapshot = snapshot;
  // The window starts again for each snapshot it loads.
  s.reusable = window != nullptr;
  auto session = std::make_unique<Session>(std::move(s), *host);
  if (headless_host != nullptr) headless_host->attach_log(&session->input_history());
  if (window != nullptr) window->log_inputs(session->input_history());
  int status = static_cast<int>(session->run());
  if (window != nullptr)
    status = run_again_on_request(*session, *window, o, record, diagnostics, status);
  if (music_dump) {
    const std::string problem = host::write_dump_file(*o.audio_dump, music_dump->wav());
    if (!problem.empty()) {
      diagnostics << "velmo: cannot write " << quoted(*o.audio_dump) << ": " << problem << '\n';
      if (status == 0) status = static_cast<int>(engine::ExitStatus::file_error);
    }
  }
  // The engine names the file as the game asked for it; say where it was looked for.
  const std::optional<std::filesystem::path> script =
      platform::resolve_dos_name(p->script, p->game_dir, save_dir.value_or(""));
  if (status == static_cast<int>(engine::ExitStatus::file_error) &&
      (!script || !std::filesystem::is_regular_file(*script))) {
    diagnostics << "velmo: the game directory " << quoted(p->game_dir) << " holds no script \""
                << printable(p->script) << "\"\n";
  }
  diagnostics.flush();
  // A player who closed the window during the fatal message's key wait has seen enough.
  if (window != nullptr && is_fatal(status) && !window->quit_requested()) {
    window->show_error(diagnostics.text());
  }
  return status;
}

}  // namespace velmo::app
