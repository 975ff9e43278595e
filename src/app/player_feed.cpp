#include "app/player_feed.h"

#include "engine/engine.h"

namespace velmo::app {

void PlayerFeed::character(const engine::Engine& e, uint16_t at, uint16_t code, bool wide) {
  if (file != nullptr) file->character(e, at, code, wide);
  if (player != nullptr) {
    player->text_character({code, wide}, e.ds.word(engine::layout::sb::text_x),
                           e.ds.word(engine::layout::sb::text_y));
  }
}

void PlayerFeed::line_break(const engine::Engine& e, engine::LineBreak why, bool to_top) {
  if (file != nullptr) file->line_break(e, why, to_top);
  if (player != nullptr) player->text_line_break(to_top);
}

void PlayerFeed::window_cleared(const engine::Engine& e) {
  if (file != nullptr) file->window_cleared(e);
  if (player != nullptr) player->text_window_cleared();
}

void PlayerFeed::menu_started(const engine::Engine& /*e*/) {
  if (player != nullptr) player->menu_started();
}

void PlayerFeed::menu_ended(const engine::Engine& /*e*/) {
  if (player != nullptr) player->menu_ended();
}

}  // namespace velmo::app
