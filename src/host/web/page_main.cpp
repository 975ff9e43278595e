// The page's program: the page calls velmo_play with a game folder of its virtual file system
// (the demo's preloaded archives, or a folder the player opened) and a save folder in IndexedDB,
// and velmo_stop to end the run before it starts another.

#include <emscripten.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/session.h"
#include "host/fonts/glyph_font_source.h"
#include "host/web/web_host.h"

namespace {

velmo::host::web::WebHost* running = nullptr;

}  // namespace

// Returns the run's exit status; the page calls it asynchronously (each wait sleeps).
extern "C" EMSCRIPTEN_KEEPALIVE int velmo_play(const char* game_dir, const char* tail,
                                               const char* save_dir, const char* glyphs) {
  using velmo::app::Session;
  using velmo::app::SessionOptions;
  try {
    const auto fonts = std::make_unique<velmo::host::fonts::GlyphFontSource>(
        velmo::host::fonts::read_glyph_file(glyphs));
    velmo::host::web::WebHost host(velmo::host::web::WebOptions{});
    SessionOptions s;
    s.pc.dos.game_dir = game_dir;
    s.pc.dos.save_dir = save_dir;
    s.pc.mouse_driver = true;
    s.pc.fonts = fonts.get();
    s.pc.ems.total_pages = 16;
    s.pc.ems.free_pages = 16;
    s.command_tail = tail;
    running = &host;
    const auto session = std::make_unique<Session>(std::move(s), host);
    const int status = static_cast<int>(session->run());
    running = nullptr;
    return status;
  } catch (const std::exception& e) {
    running = nullptr;
    std::cerr << "velmo: " << e.what() << '\n';
    return 1;
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmo_stop() {
  if (running != nullptr) running->request_quit();
}

// The page starts the runs itself, once its files are in place.
int main() {
  return 0;
}
