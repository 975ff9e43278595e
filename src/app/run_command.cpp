#include "app/run_command.h"

#include <iostream>

#include "app/session.h"
#include "host/headless/headless_host.h"

namespace velmo::app {

namespace {

constexpr int usage_error = 2;

struct Prepared {
  std::filesystem::path game_dir;
  std::string tail;
};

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
    return p;
  }
  std::vector<std::string> words = o.words;
  if (words.empty()) {
    p.game_dir = VELMO_DEMO_DIR;
    words.emplace_back("start.scr");
  } else if (words[0].find('/') != std::string::npos) {
    const std::filesystem::path script(words[0]);
    p.game_dir = script.parent_path().empty() ? std::filesystem::path("/") : script.parent_path();
    words[0] = script.filename().string();
  } else {
    p.game_dir = o.game_dir;
  }
  for (const std::string& w : words) p.tail += " " + w;
  return p;
}

// The contract's form of the positional words, which CLI11 cannot spell by itself.
class RunFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: velmo run [OPTIONS] [SCRIPT [WORD2 [WORD3]]]\n\n";
  }
};

}  // namespace

CLI::App* add_run_command(CLI::App& app, RunOptions& o) {
  CLI::App* run =
      app.add_subcommand("run", "Play a game (the bundled demo when no SCRIPT is given).");
  run->add_option("SCRIPT", o.words,
                  "The script to start, then up to two option words of the command tail.\n"
                  "A SCRIPT with a '/' sets the game directory to its directory.")
      ->expected(0, 3);
  run->add_option("--tail", o.tail,
                  "The raw DOS command tail, taken verbatim (e.g. \" START  E\")");
  run->add_option("--game-dir", o.game_dir, "Game directory (default: the current directory)");
  run->add_option("--save-dir", o.save_dir,
                  "Where flag0 to flag9 live (default: the game directory)");
  run->add_option("--font16", o.font16, "16-dot JIS X 0208 font (BDF or PCF)");
  run->add_option("--font8", o.font8, "8x16 JIS X 0201 font (BDF or PCF)");
  run->add_option("--tick-hz", o.tick_hz,
                  "Ticks per second of the music driver's timer (default 60)")
      ->check([](const std::string& s) -> std::string {
        try {
          if (std::stod(s) > 0) return {};
        } catch (const std::exception&) {
        }
        return "the tick rate is a number of ticks per second above 0";
      });
  run->add_flag("--no-mouse", o.no_mouse, "Run without a mouse driver");
  run->add_option("--ems-pages", o.ems_pages, "Free expanded-memory pages (default 16)");
  run->add_option("--archive-key", o.archive_key, "Archive directory key, a hex byte (default 00)")
      ->check([](const std::string& s) -> std::string {
        if (s.empty() || s.size() > 2 ||
            s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          return "the archive key is one byte in hex, 00 to FF";
        }
        return {};
      });
  run->add_option("--scale", o.scale, "Window scale factor")->check(CLI::Range(1, 16));
  run->add_flag("--fullscreen", o.fullscreen, "Full-screen window");
  run->add_flag("--headless", o.headless, "No window, no audio, virtual time");
  run->add_option("--events", o.events, "Scheduled input for a headless run")
      ->check(CLI::ExistingFile);
  run->add_option("--max-ticks", o.max_ticks, "Headless: stop after N ticks (exit 3)");
  run->add_option("--max-steps", o.max_steps, "Headless: stop after N interpreter turns (exit 3)");
  run->add_option("--dump-state", o.dump_state, "At the end, write the 3,072-byte state block");
  run->add_option("--dump-segment", o.dump_segment,
                  "At the end, write the 64 KiB engine data segment");
  run->add_option("--dump-planes", o.dump_planes,
                  "At the end, write pages 0-3, planes 0-3 (512,000 bytes)");
  run->add_option("--dump-screen", o.dump_screen, "At the end, write the 640x480 screen as PNG");
  run->add_option("--music-log", o.music_log, "Write one line per music driver call");
  run->formatter(std::make_shared<RunFormatter>());
  run->footer(
      "Exit status: 0 the script ended or the player quit; 1 a file could not be read;\n"
      "2 usage error; 3 a headless limit was reached; 4 a script fault; 5 no expanded memory.");
  return run;
}

int run_game(const RunOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<Prepared> p = prepare(o, err);
  if (!p) return usage_error;
  if (!std::filesystem::is_directory(p->game_dir)) {
    err << "velmo: the game directory " << p->game_dir << " does not exist\n";
    return usage_error;
  }
  if (o.save_dir && !std::filesystem::is_directory(*o.save_dir)) {
    err << "velmo: the save directory " << *o.save_dir << " does not exist\n";
    return usage_error;
  }
  if (!o.headless) {
    err << "velmo: this build has no window player yet; run with --headless\n";
    return usage_error;
  }

  host::EventSchedule events;
  try {
    if (o.events) events = host::load_events(*o.events);
  } catch (const std::exception& e) {
    err << "velmo: " << e.what() << '\n';
    return usage_error;
  }
  // The command line builds the host; the session runs on whichever it is given.
  auto host = std::make_unique<host::HeadlessHost>(std::move(events), o.max_ticks, out);

  SessionOptions s;
  s.pc.dos.game_dir = p->game_dir;
  if (o.save_dir) s.pc.dos.save_dir = *o.save_dir;
  s.pc.mouse_driver = !o.no_mouse;
  s.pc.ems.total_pages = std::max<uint16_t>(o.ems_pages, 16);
  s.pc.ems.free_pages = o.ems_pages;
  s.command_tail = p->tail;
  s.max_steps = o.max_steps;
  s.dump_state = o.dump_state;
  s.dump_segment = o.dump_segment;
  s.dump_planes = o.dump_planes;
  s.dump_screen = o.dump_screen;
  s.music_log = o.music_log;
  s.console = &out;
  s.diagnostics = &err;
  auto session = std::make_unique<Session>(std::move(s), *host);
  return static_cast<int>(session->run());
}

}  // namespace velmo::app
