// The page's program: the page calls velmo_play with a game folder of its virtual file system
// (the demo's preloaded archives, or a folder the player opened) and a save folder in IndexedDB,
// and velmo_stop to end the run before it starts another; velmo_replay plays an events file
// through the page's own host. The music driver's messages go to the page's synthesizer;
// velmo_feed_music hands it one as the driver would (the browser test's hook). F5 and F9 take
// and load snapshots in the save folder, and Backspace steps back, as the window's keys do.

#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "app/snapshot_file.h"
#include "app/snapshot_run.h"
#include "host/fonts/glyph_font_source.h"
#include "host/headless/event_schedule.h"
#include "host/web/web_host.h"

namespace {

velmo::host::web::WebHost* running = nullptr;
// The page's clock runs at 60 ticks a second.
constexpr uint64_t half_second = 30;

velmo::app::SessionOptions session_options(const char* game_dir, const char* tail,
                                           const char* save_dir, velmo::host::FontSource& fonts,
                                           velmo::host::web::WebHost& host) {
  velmo::app::SessionOptions s;
  s.music_out = [&host](const velmo::platform::MidiMessage& m) {
    host.music({m.status, m.data1, m.data2});
  };
  s.pc.dos.game_dir = game_dir;
  s.pc.dos.save_dir = save_dir;
  s.pc.mouse_driver = true;
  s.pc.fonts = &fonts;
  s.pc.ems.total_pages = 16;
  s.pc.ems.free_pages = 16;
  s.command_tail = tail;
  return s;
}

// The run ended for a load (F9) or a step back (Backspace): it starts again from there, as
// often as the player asks. Returns the status of the last run.
int run_again_on_request(velmo::app::Session& session, velmo::host::web::WebHost& host,
                         int status) {
  // The page's own end (another game) goes before any request.
  while (status == 0 && !host.quit_requested()) {
    const std::optional<std::filesystem::path> load = host.take_load_request();
    std::shared_ptr<const velmo::app::Snapshot> snapshot;
    if (load) {
      // Checked when F9 asked for it; refused now, it was changed since.
      snapshot =
          std::make_shared<const velmo::app::Snapshot>(velmo::app::read_snapshot_file(*load));
    } else if (host.take_rewind_request()) {
      snapshot = session.step_back(host.clock(), half_second);
      if (snapshot) std::cerr << "velmo: back to tick " << snapshot->tick << " (Backspace)\n";
    }
    if (!snapshot) return status;
    session.reset();
    session.start_from(snapshot);
    host.start_again();
    status = static_cast<int>(session.run());
  }
  return status;
}

}  // namespace

// Returns the run's exit status; the page calls it asynchronously (each wait sleeps).
extern "C" EMSCRIPTEN_KEEPALIVE int velmo_play(const char* game_dir, const char* tail,
                                               const char* save_dir, const char* glyphs) {
  try {
    velmo::host::fonts::GlyphFontSource fonts(velmo::host::fonts::read_glyph_file(glyphs));
    // The session, made below, tells F9's snapshots of another game from its own.
    velmo::app::Session* session_of_load = nullptr;
    velmo::host::web::WebHost host(velmo::host::web::WebOptions{
        .snapshot_dir = save_dir,
        .snapshot_problem = [&session_of_load](const std::filesystem::path& file) {
          return velmo::app::load_problem(file, session_of_load->game());
        }});
    running = &host;
    velmo::app::SessionOptions s = session_options(game_dir, tail, save_dir, fonts, host);
    s.player = &host.game_events();
    s.velmo_version = "page";
    // Each load starts the run again in the same session.
    s.reusable = true;
    const auto session = std::make_unique<velmo::app::Session>(std::move(s), host);
    session_of_load = session.get();
    host.log_inputs(session->input_history());
    const int status = run_again_on_request(*session, host, static_cast<int>(session->run()));
    running = nullptr;
    return status;
  } catch (const std::exception& e) {
    running = nullptr;
    std::cerr << "velmo: " << e.what() << '\n';
    return 1;
  }
}

// An events file played by the page's host into its clock, unpaced, with the state block and
// the planes written where asked: the run `velmo run --headless --events` gives, which the
// browser test checks.
extern "C" EMSCRIPTEN_KEEPALIVE int velmo_replay(const char* game_dir, const char* tail,
                                                 const char* save_dir, const char* glyphs,
                                                 const char* events, const char* state_out,
                                                 const char* planes_out, int max_ticks) {
  try {
    velmo::host::fonts::GlyphFontSource fonts(velmo::host::fonts::read_glyph_file(glyphs));
    velmo::host::web::WebHost host(velmo::host::web::WebOptions{
        .tick_hz = std::nullopt, .max_ticks = static_cast<uint64_t>(max_ticks), .reveal_ms = 0});
    host.play(velmo::host::load_events(events));
    velmo::app::SessionOptions s = session_options(game_dir, tail, save_dir, fonts, host);
    s.dump_state = state_out;
    s.dump_planes = planes_out;
    const auto session = std::make_unique<velmo::app::Session>(std::move(s), host);
    return static_cast<int>(session->run());
  } catch (const std::exception& e) {
    std::cerr << "velmo: " << e.what() << '\n';
    return 1;
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmo_stop() {
  if (running != nullptr) running->request_quit();
}

// A message for the running game's music, taken at its next tick as the driver's are.
extern "C" EMSCRIPTEN_KEEPALIVE void velmo_feed_music(int status, int data1, int data2) {
  if (running != nullptr) {
    running->music(
        {static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)});
  }
}

// The page starts the runs itself, once its files are in place.
int main() {
  return 0;
}
