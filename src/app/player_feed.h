#pragma once
// Passes the engine's reports of text and choice menus on to a player's own features (the
// window's or the page's text log, skip and auto) and to the text log file, when there is
// one: the engine holds one observer of each kind.

#include <cstdint>

#include "engine/menu_observer.h"
#include "engine/text_log.h"
#include "host/player/game_events.h"

namespace velmo::app {

class PlayerFeed final : public engine::TextObserver, public engine::MenuObserver {
 public:
  void character(const engine::Engine& e, uint16_t at, uint16_t code, bool wide) override;
  void line_break(const engine::Engine& e, engine::LineBreak why, bool to_top) override;
  void window_cleared(const engine::Engine& e) override;
  void menu_started(const engine::Engine& e) override;
  void menu_ended(const engine::Engine& e) override;

  host::player::GameEvents* player = nullptr;
  engine::TextObserver* file = nullptr;  // the text log file's writer, while it writes
};

}  // namespace velmo::app
